#pragma once
// A service the program uses through one global slot that tests can fill
// with a stand-in: the dialogs, the speech engine and the audio player.
// The default is made on first use, and again whenever the slot is emptied.

#include <memory>

namespace kelvarin {

template <class Service>
class Replaceable {
public:
    using Factory = std::unique_ptr<Service> (*)();
    explicit Replaceable(Factory make_default) : make_default_(make_default) {}

    Service& get() {
        if (!current_) current_ = make_default_();
        return *current_;
    }
    // Puts `next` (or, when it is empty, a fresh default) in the slot and
    // hands back what was there.
    std::unique_ptr<Service> install(std::unique_ptr<Service> next) {
        auto previous = std::move(current_);
        current_ = next ? std::move(next) : make_default_();
        return previous;
    }

private:
    Factory make_default_;
    std::unique_ptr<Service> current_;
};

}  // namespace kelvarin
