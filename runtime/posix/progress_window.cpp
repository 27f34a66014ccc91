/*
 * Shows a running copy in a GTK 3 window without linking GTK. windowFunctions looks up the needed
 * functions once in the already loaded library, and openProgressWindow builds a window only when
 * all of them were found. The caller drives the window: update fills the labels and the bar from
 * each progress report, and handleEvents lets GTK draw and deliver clicks. stopRequested reports
 * the stop button, whose click handler sets the window's own flag through a pointer. Destroying
 * the window removes it from the screen.
 */
#include "runtime/posix/progress_window.hpp"

#include "runtime/posix/library_symbol.hpp"

#include "runtime/copy_progress_text.hpp"
#include "runtime/encoding.hpp"
#include "runtime/window_title.hpp"

#include <dlfcn.h>

namespace rt::posix {

namespace {

// The GTK functions the window uses, declared here so that no GTK header is needed.
struct GtkWindowFunctions {
    using Callback = void (*)();
    void* (*windowNew)(int) = nullptr;
    void (*windowSetTitle)(void*, const char*) = nullptr;
    void (*windowSetDefaultSize)(void*, int, int) = nullptr;
    void (*windowSetPosition)(void*, int) = nullptr;
    void (*windowSetDeletable)(void*, int) = nullptr;
    void (*windowSetIconName)(void*, const char*) = nullptr;
    void (*containerAdd)(void*, void*) = nullptr;
    void (*containerSetBorderWidth)(void*, unsigned) = nullptr;
    void* (*boxNew)(int, int) = nullptr;
    void (*boxPackStart)(void*, void*, int, int, unsigned) = nullptr;
    void* (*labelNew)(const char*) = nullptr;
    void (*labelSetText)(void*, const char*) = nullptr;
    void (*labelSetXalign)(void*, float) = nullptr;
    void (*labelSetEllipsize)(void*, int) = nullptr;
    void (*labelSetLineWrap)(void*, int) = nullptr;
    void (*labelSetSelectable)(void*, int) = nullptr;
    void* (*progressBarNew)() = nullptr;
    void (*progressBarSetFraction)(void*, double) = nullptr;
    void (*progressBarPulse)(void*) = nullptr;
    void (*progressBarSetText)(void*, const char*) = nullptr;
    void (*progressBarSetShowText)(void*, int) = nullptr;
    void* (*buttonNewWithMnemonic)(const char*) = nullptr;
    void (*widgetSetSensitive)(void*, int) = nullptr;
    void (*widgetSetHalign)(void*, int) = nullptr;
    void (*widgetShowAll)(void*) = nullptr;
    void (*widgetDestroy)(void*) = nullptr;
    int (*eventsPending)() = nullptr;
    int (*mainIteration)() = nullptr;
    unsigned long (*signalConnectData)(void*, const char*, Callback, void*, void*, int) = nullptr;

    // Lookup stops at the first missing name and the result is false, so a table with a pointer
    // left null is never used.
    bool load(void* library) {
        return resolve(library, "gtk_window_new", windowNew) &&
               resolve(library, "gtk_window_set_title", windowSetTitle) &&
               resolve(library, "gtk_window_set_default_size", windowSetDefaultSize) &&
               resolve(library, "gtk_window_set_position", windowSetPosition) &&
               resolve(library, "gtk_window_set_deletable", windowSetDeletable) &&
               resolve(library, "gtk_window_set_icon_name", windowSetIconName) &&
               resolve(library, "gtk_container_add", containerAdd) &&
               resolve(library, "gtk_container_set_border_width", containerSetBorderWidth) &&
               resolve(library, "gtk_box_new", boxNew) &&
               resolve(library, "gtk_box_pack_start", boxPackStart) &&
               resolve(library, "gtk_label_new", labelNew) &&
               resolve(library, "gtk_label_set_text", labelSetText) &&
               resolve(library, "gtk_label_set_xalign", labelSetXalign) &&
               resolve(library, "gtk_label_set_ellipsize", labelSetEllipsize) &&
               resolve(library, "gtk_label_set_line_wrap", labelSetLineWrap) &&
               resolve(library, "gtk_label_set_selectable", labelSetSelectable) &&
               resolve(library, "gtk_progress_bar_new", progressBarNew) &&
               resolve(library, "gtk_progress_bar_set_fraction", progressBarSetFraction) &&
               resolve(library, "gtk_progress_bar_pulse", progressBarPulse) &&
               resolve(library, "gtk_progress_bar_set_text", progressBarSetText) &&
               resolve(library, "gtk_progress_bar_set_show_text", progressBarSetShowText) &&
               resolve(library, "gtk_button_new_with_mnemonic", buttonNewWithMnemonic) &&
               resolve(library, "gtk_widget_set_sensitive", widgetSetSensitive) &&
               resolve(library, "gtk_widget_set_halign", widgetSetHalign) &&
               resolve(library, "gtk_widget_show_all", widgetShowAll) &&
               resolve(library, "gtk_widget_destroy", widgetDestroy) &&
               resolve(library, "gtk_events_pending", eventsPending) &&
               resolve(library, "gtk_main_iteration", mainIteration) &&
               resolve(library, "g_signal_connect_data", signalConnectData);
    }
};

// GTK's own numbers.
constexpr int windowToplevel = 0, positionCenter = 1, orientationVertical = 1;
constexpr int ellipsizeMiddle = 2, alignEnd = 2;

const GtkWindowFunctions* windowFunctions() {
    static GtkWindowFunctions gtk;
    // Runs once per process, as a local static's initializer; a failed lookup is not retried, so
    // later calls also return nullptr.
    static const bool ready = [] {
        // Loaded already for the dialogs; this takes one more reference to it.
        void* library = ::dlopen("libgtk-3.so.0", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
        return library != nullptr && gtk.load(library);
    }();
    return ready ? &gtk : nullptr;
}

// data is the window's stopRequested_ flag; GTK calls this only from gtk_main_iteration, so the
// flag changes only while handleEvents runs.
void onStopClicked(void* /*button*/, void* data) {
    *static_cast<bool*>(data) = true;
}

// The close box does not close the window: the copy is stopped with the button only.
int onDeleteEvent(void*, void*, void*) {
    // Returning 1 tells GTK the event was handled, so its default action, destroying the window,
    // does not happen.
    return 1;
}

class GtkProgressWindow : public ProgressView {
  public:
    GtkProgressWindow(const GtkWindowFunctions& gtk, const std::string& caption) : gtk_(gtk) {
        window_ = gtk_.windowNew(windowToplevel);
        gtk_.windowSetTitle(window_, "Datensicherung läuft");
        gtk_.windowSetIconName(window_, "document-save");
        // 620 pixels wide; -1 leaves the height to what the contents need.
        gtk_.windowSetDefaultSize(window_, 620, -1);
        gtk_.windowSetPosition(window_, positionCenter);
        gtk_.windowSetDeletable(window_, 0);
        gtk_.containerSetBorderWidth(window_, 14);
        // Needed besides windowSetDeletable, which only asks the window manager to leave out the
        // close box; a delete request that still arrives is refused here.
        gtk_.signalConnectData(window_, "delete-event",
                               reinterpret_cast<GtkWindowFunctions::Callback>(&onDeleteEvent),
                               nullptr, nullptr, 0);
        void* box = gtk_.boxNew(orientationVertical, 8);
        gtk_.containerAdd(window_, box);

        // The caption passes through oneLineTitle and withReplacementCharacters; every later label
        // text goes through the latter as well, in set.
        void* job = label(box, withReplacementCharacters(oneLineTitle(caption)));
        gtk_.labelSetLineWrap(job, 1);
        file_ = label(box, "Datei: –");
        gtk_.labelSetEllipsize(file_, ellipsizeMiddle);
        folder_ = label(box, "Ordner: –");
        gtk_.labelSetEllipsize(folder_, ellipsizeMiddle);
        bar_ = gtk_.progressBarNew();
        gtk_.progressBarSetShowText(bar_, 1);
        gtk_.progressBarSetText(bar_, "");
        // gtk_box_pack_start's arguments: expand 0, fill 1, padding 2 pixels, so the bar takes no
        // spare height.
        gtk_.boxPackStart(box, bar_, 0, 1, 2);
        counts_ = label(box, "");
        rate_ = label(box, "");
        stop_ = gtk_.buttonNewWithMnemonic("Kopie _anhalten");
        gtk_.widgetSetHalign(stop_, alignEnd);
        gtk_.signalConnectData(stop_, "clicked",
                               reinterpret_cast<GtkWindowFunctions::Callback>(&onStopClicked),
                               &stopRequested_, nullptr, 0);
        gtk_.boxPackStart(box, stop_, 0, 0, 4);
        gtk_.widgetShowAll(window_);
        handleEvents();
    }

    ~GtkProgressWindow() override {
        gtk_.widgetDestroy(window_);
        // Lets GTK process the destruction, so the window leaves the screen at once.
        handleEvents();
    }

    GtkProgressWindow(const GtkProgressWindow&) = delete;
    GtkProgressWindow& operator=(const GtkProgressWindow&) = delete;

    void update(const CopyProgress& progress, double seconds) override {
        // The rate is sampled first, because progressLines takes the updated bytes per second.
        copyRate_.sample(seconds, progress.bytesCopied());
        const ProgressLines lines = progressLines(progress, seconds, copyRate_.bytesPerSecond());
        set(file_, lines.file);
        set(folder_, lines.folder);
        set(counts_, lines.counts);
        set(rate_, lines.rate);
        // A negative fraction gives no share, so the bar pulses once per report instead.
        if (lines.fraction >= 0) {
            gtk_.progressBarSetFraction(bar_, lines.fraction);
        } else {
            gtk_.progressBarPulse(bar_);
        }
        gtk_.progressBarSetText(bar_, lines.barText.c_str());
    }

    void handleEvents() override {
        // Bounded: a flood of events cannot keep the copy's output from being read.
        for (int i = 0; i < 100 && gtk_.eventsPending(); ++i) {
            gtk_.mainIteration();
        }
    }

    bool stopRequested() const override { return stopRequested_; }

    void showStopping() override {
        // Greyed so the button cannot be pressed again; the rate line says the copy is stopping
        // until the next update overwrites it.
        gtk_.widgetSetSensitive(stop_, 0);
        set(rate_, "Die Kopie wird angehalten …");
    }

  private:
    void* label(void* box, const std::string& text) {
        void* widget = gtk_.labelNew(text.c_str());
        // Left-aligned and packed without expanding or padding; the caller keeps the widget to set
        // its text later.
        gtk_.labelSetXalign(widget, 0);
        gtk_.boxPackStart(box, widget, 0, 1, 0);
        return widget;
    }

    void set(void* widget, const std::string& text) {
        gtk_.labelSetText(widget, withReplacementCharacters(text).c_str());
    }

    const GtkWindowFunctions& gtk_;
    void* window_ = nullptr;
    void* file_ = nullptr;
    void* folder_ = nullptr;
    void* bar_ = nullptr;
    void* counts_ = nullptr;
    void* rate_ = nullptr;
    void* stop_ = nullptr;
    // Written by onStopClicked through a pointer given to GTK; hence the deleted copy operations.
    bool stopRequested_ = false;
    CopyRate copyRate_;
};

} // namespace

// nullptr when GTK 3 is not already loaded or lacks a function; the copy then runs without a
// window.
std::unique_ptr<ProgressView> openProgressWindow(const std::string& caption) {
    const GtkWindowFunctions* gtk = windowFunctions();
    if (gtk == nullptr) {
        return nullptr;
    }
    return std::make_unique<GtkProgressWindow>(*gtk, caption);
}

} // namespace rt::posix
