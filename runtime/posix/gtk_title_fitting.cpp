#include "runtime/posix/gtk_title_fitting.hpp"

#include "runtime/posix/library_symbol.hpp"

#include "runtime/window_title.hpp"

#include <dlfcn.h>

#include <algorithm>

namespace rt::posix {

namespace {

struct Functions {
    void* (*createPangoLayout)(void*, const char*) = nullptr;
    void (*layoutSetText)(void*, const char*, int) = nullptr;
    void (*layoutGetPixelSize)(void*, int*, int*) = nullptr;
    void (*objectUnref)(void*) = nullptr;
    void* (*screenGetDefault)() = nullptr;
    int (*screenGetWidth)(void*) = nullptr;
    void (*windowSetTitle)(void*, const char*) = nullptr;
    void (*widgetSetSizeRequest)(void*, int, int) = nullptr;

    bool load(void* library) {
        return resolve(library, "gtk_widget_create_pango_layout", createPangoLayout) &&
               resolve(library, "pango_layout_set_text", layoutSetText) &&
               resolve(library, "pango_layout_get_pixel_size", layoutGetPixelSize) &&
               resolve(library, "g_object_unref", objectUnref) &&
               resolve(library, "gdk_screen_get_default", screenGetDefault) &&
               resolve(library, "gdk_screen_get_width", screenGetWidth) &&
               resolve(library, "gtk_window_set_title", windowSetTitle) &&
               resolve(library, "gtk_widget_set_size_request", widgetSetSizeRequest);
    }
};

const Functions* functions() {
    static Functions f;
    static const bool ready = [] {
        // GTK is loaded already for the dialogs; its dependencies (Pango, GDK, GObject)
        // are searched through its handle.
        void* library = ::dlopen("libgtk-3.so.0", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
        return library != nullptr && f.load(library);
    }();
    return ready ? &f : nullptr;
}

// What a title bar takes besides the title: the window's icon and buttons and the room
// around the text, in a usual theme. The title bar's font is the window manager's; the
// dialog's own font stands in for it.
constexpr int titleBarOverhead = 160;

} // namespace

void fitDialogToTitle(void* dialog, const std::string& title) {
    const Functions* gtk = functions();
    void* screen = gtk != nullptr ? gtk->screenGetDefault() : nullptr;
    if (screen == nullptr) {
        return;
    }
    void* layout = gtk->createPangoLayout(dialog, title.c_str());
    if (layout == nullptr) {
        return;
    }
    const auto measure = [gtk, layout](std::string_view text) {
        const std::string shown(text);
        gtk->layoutSetText(layout, shown.c_str(), -1);
        int width = 0, height = 0;
        gtk->layoutGetPixelSize(layout, &width, &height);
        return static_cast<long>(width);
    };
    const int screenWidth = gtk->screenGetWidth(screen);
    const long wanted = measure(title) + titleBarOverhead;
    if (screenWidth > titleBarOverhead) {
        gtk->widgetSetSizeRequest(dialog, static_cast<int>(std::min<long>(wanted, screenWidth)),
                                  -1);
        if (wanted > screenWidth) {
            const std::string shown =
                shortenedTitle(title, screenWidth - titleBarOverhead, measure);
            gtk->windowSetTitle(dialog, shown.c_str());
        }
    }
    gtk->objectUnref(layout);
}

} // namespace rt::posix
