// The output of work done on several threads, put out in the order in which
// one thread walking the tree would have written it. Each piece of work
// writes through a Writer: a place of its own in that order. What is written
// at the first place not yet ended goes out at once, so a copy's percentage
// counts up in place; what is written further on is held until every place
// before it has ended.
#pragma once

#include "report.hpp"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace rc {

class OrderedOutput {
  public:
    class Writer;

    // "heldLimit": bytes held back beyond which work that is far ahead waits
    // before it starts (see Writer::awaitTurn).
    OrderedOutput(TextSink& out, std::size_t heldLimit);
    ~OrderedOutput();
    OrderedOutput(const OrderedOutput&) = delete;
    OrderedOutput& operator=(const OrderedOutput&) = delete;

    // The place of everything; called once.
    Writer start();

  private:
    struct Place {
        std::string text; // written here, held back
        bool ended = false;
        Place* next = nullptr;
    };

    void write(Place* place, std::string_view text);
    Place* insertAfter(Place* place);
    void end(Place* place);

    TextSink& out_;
    const std::size_t heldLimit_;
    std::mutex mutex_;
    std::condition_variable moved_;
    Place* first_ = nullptr; // the first place not ended: it writes through
    std::size_t held_ = 0;   // bytes held in places after it
};

class OrderedOutput::Writer : public TextSink {
  public:
    Writer() = default;
    Writer(Writer&& other) noexcept;
    Writer& operator=(Writer&& other) noexcept;
    // Ends the place.
    ~Writer() override;

    void write(std::string_view text) override;
    void flush() override;
    bool live() const override;

    // A place for other work, here in the order: before whatever this writer
    // writes next.
    Writer insert();
    // Ends the place: what follows it may go out. Nothing is written here after.
    void end();
    // Waits while much output is held back and this place is not yet the
    // first: work far ahead of the output would only pile up text. The wait
    // is bounded, so no order of work can make it hang.
    void awaitTurn();

  private:
    friend class OrderedOutput;
    Writer(OrderedOutput* owner, Place* place) : owner_(owner), place_(place) {}

    OrderedOutput* owner_ = nullptr;
    Place* place_ = nullptr;
};

} // namespace rc
