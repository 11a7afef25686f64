#pragma once
// The top-level window of a quiz. The title bar's close button does not close
// it by itself: it asks the quiz, which decides (save, farewell, switch).

#include <QWidget>

#include <functional>

namespace kelvarin {

class QuizWindow : public QWidget {
    Q_OBJECT
public:
    QuizWindow();

    // What a close request from the title bar runs instead of closing.
    void set_close_handler(std::function<void()> handler) { close_handler_ = std::move(handler); }

    // Closes and deletes the window (and the quiz it holds) for good.
    void destroy();
    bool is_destroyed() const { return destroyed_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> close_handler_;
    bool destroyed_ = false;
    bool handling_close_ = false;
};

}  // namespace kelvarin
