#include "ordered_output.hpp"

#include <chrono>
#include <utility>

namespace rc {

namespace {

// The longest a piece of work waits for its turn. Only a place that keeps
// the output for long (a big file being copied) makes anyone wait this long;
// what starts then holds its text, and the next one waits again.
constexpr auto longestWait = std::chrono::seconds(1);

} // namespace

OrderedOutput::OrderedOutput(TextSink& out, std::size_t heldLimit)
    : out_(out), heldLimit_(heldLimit) {}

OrderedOutput::~OrderedOutput() {
    // Places left (a writer never ended) still go out, in order.
    while (first_ != nullptr) {
        Place* next = first_->next;
        if (!first_->text.empty()) {
            out_.write(first_->text);
        }
        delete first_;
        first_ = next;
    }
}

OrderedOutput::Writer OrderedOutput::start() {
    const std::lock_guard<std::mutex> lock(mutex_);
    first_ = new Place;
    return Writer(this, first_);
}

void OrderedOutput::write(Place* place, std::string_view text) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (place == first_) {
        out_.write(text);
    } else {
        place->text.append(text);
        held_ += text.size();
    }
}

OrderedOutput::Place* OrderedOutput::insertAfter(Place* place) {
    const std::lock_guard<std::mutex> lock(mutex_);
    Place* added = new Place;
    added->next = place->next;
    place->next = added;
    return added;
}

void OrderedOutput::end(Place* place) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        place->ended = true;
        if (place != first_) {
            return;
        }
        while (first_ != nullptr && first_->ended) {
            Place* next = first_->next;
            delete first_;
            first_ = next;
            if (first_ != nullptr && !first_->text.empty()) {
                out_.write(first_->text);
                held_ -= first_->text.size();
                std::string().swap(first_->text);
            }
        }
    }
    moved_.notify_all();
}

OrderedOutput::Writer::Writer(Writer&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), place_(std::exchange(other.place_, nullptr)) {}

OrderedOutput::Writer& OrderedOutput::Writer::operator=(Writer&& other) noexcept {
    if (this != &other) {
        end();
        owner_ = std::exchange(other.owner_, nullptr);
        place_ = std::exchange(other.place_, nullptr);
    }
    return *this;
}

OrderedOutput::Writer::~Writer() {
    end();
}

void OrderedOutput::Writer::write(std::string_view text) {
    if (place_ != nullptr && !text.empty()) {
        owner_->write(place_, text);
    }
}

void OrderedOutput::Writer::flush() {
    if (live()) {
        owner_->out_.flush();
    }
}

bool OrderedOutput::Writer::live() const {
    if (place_ == nullptr) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(owner_->mutex_);
    return place_ == owner_->first_;
}

OrderedOutput::Writer OrderedOutput::Writer::insert() {
    // The new place goes here, and this writer goes on in a place after it.
    Place* added = owner_->insertAfter(place_);
    Place* after = owner_->insertAfter(added);
    owner_->end(place_);
    place_ = after;
    return Writer(owner_, added);
}

void OrderedOutput::Writer::end() {
    if (place_ != nullptr) {
        owner_->end(std::exchange(place_, nullptr));
    }
}

void OrderedOutput::Writer::awaitTurn() {
    if (place_ == nullptr) {
        return;
    }
    std::unique_lock<std::mutex> lock(owner_->mutex_);
    owner_->moved_.wait_for(lock, longestWait, [&] {
        return owner_->held_ < owner_->heldLimit_ || place_ == owner_->first_;
    });
}

} // namespace rc
