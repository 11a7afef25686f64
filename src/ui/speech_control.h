#pragma once
// The audio button's behaviour in a quiz window: speak the card, blink the
// status line "🔊 再生中..." between gray and green every 500 ms, and clear
// it at the first end check (1000 ms, then every 500 ms) that finds nothing
// playing. Its timers are its children, so none outlives the window.

#include "core/lists/word_record.h"
#include "ui/styled_widgets.h"

#include <QObject>
#include <QTimer>

namespace kelvarin {

inline const QString PLAYING_TEXT = QStringLiteral("🔊 再生中...");

class SpeechControl : public QObject {
    Q_OBJECT
public:
    SpeechControl(ColoredLabel& status_label, QObject* parent);

    // Speaks `record`; on failure shows "音声エラー" and leaves the line as it was.
    void play_audio(const WordRecord& record);
    void animate_audio_status();
    void stop_audio_animation();
    void check_audio_end();

    // The pending blink step, if any (the window's one blink timer).
    bool blinking() const { return blink_timer_.isActive(); }
    int blink_remaining_ms() const { return blink_timer_.remainingTime(); }
    // End checks armed and not yet run, and the soonest of them.
    int pending_end_checks() const;
    int soonest_end_check_ms() const;

private:
    void arm_end_check(int delay_ms);

    ColoredLabel& status_label_;
    QTimer blink_timer_;
};

}  // namespace kelvarin
