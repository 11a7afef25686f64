#include "ui/speech_control.h"

#include "audio/audio_player.h"
#include "core/lists/spoken_text.h"
#include "ui/dialogs.h"

#include <climits>

namespace kelvarin {
namespace {

constexpr int kBlinkMs = 500;
constexpr int kFirstEndCheckMs = 1000;
constexpr int kEndCheckMs = 500;

const QString kGreen = QStringLiteral("green");
const QString kGray = QStringLiteral("gray");

const QString kErrorTitle = QStringLiteral("音声エラー");

}  // namespace

SpeechControl::SpeechControl(ColoredLabel& status_label, QObject* parent)
    : QObject(parent), status_label_(status_label), blink_timer_(this) {
    // Precise timers keep the blink and the end checks on the 500 ms grid.
    blink_timer_.setTimerType(Qt::PreciseTimer);
    blink_timer_.setSingleShot(true);
    blink_timer_.setInterval(kBlinkMs);
    connect(&blink_timer_, &QTimer::timeout, this, &SpeechControl::animate_audio_status);
}

void SpeechControl::play_audio(const WordRecord& record) {
    try {
        // Without a sound device there is nothing to wait for: the learner is
        // told at once, not after the synthesis, what is wrong and what to
        // check; the library's own words follow for whoever looks into it.
        if (const std::string error = audio_player().open(); !error.empty()) {
            dialogs().show_error(kErrorTitle,
                                 QStringLiteral("音声を再生できません。サウンド出力が見つかりません。"
                                                "スピーカーやヘッドホンがつながっているか、サウンドの設定を確かめてください。\n") +
                                     QString::fromUtf8(error));
            return;
        }
        AudioClip clip = speech_engine().synthesize(compose_spoken_text(record));
        audio_player().play(std::move(clip));
    } catch (const AudioError& e) {
        dialogs().show_error(kErrorTitle, QStringLiteral("音声の再生に失敗しました。\n") + QString::fromUtf8(e.what()));
        return;
    }
    status_label_.setText(PLAYING_TEXT);
    status_label_.set_foreground(kGreen);
    blink_timer_.stop();
    animate_audio_status();
    arm_end_check(kFirstEndCheckMs);
}

void SpeechControl::animate_audio_status() {
    status_label_.set_foreground(status_label_.colors().foreground == kGreen ? kGray : kGreen);
    blink_timer_.start();
}

void SpeechControl::stop_audio_animation() {
    blink_timer_.stop();
    status_label_.setText({});
    status_label_.set_foreground(kGreen);
}

void SpeechControl::check_audio_end() {
    if (audio_player().is_playing())
        arm_end_check(kEndCheckMs);
    else
        stop_audio_animation();
}

void SpeechControl::arm_end_check(int delay_ms) {
    // Each press runs its own chain of checks; each timer is a child of this
    // control, so it dies with the window.
    auto* check = new QTimer(this);
    check->setObjectName(QStringLiteral("end_check"));
    check->setSingleShot(true);
    check->setTimerType(Qt::PreciseTimer);
    connect(check, &QTimer::timeout, this, [this, check] {
        check->deleteLater();
        check_audio_end();
    });
    check->start(delay_ms);
}

int SpeechControl::pending_end_checks() const {
    int count = 0;
    for (const QTimer* t : findChildren<QTimer*>(QStringLiteral("end_check"), Qt::FindDirectChildrenOnly))
        count += t->isActive();
    return count;
}

int SpeechControl::soonest_end_check_ms() const {
    int soonest = INT_MAX;
    for (const QTimer* t : findChildren<QTimer*>(QStringLiteral("end_check"), Qt::FindDirectChildrenOnly))
        if (t->isActive()) soonest = std::min(soonest, t->remainingTime());
    return soonest;
}

}  // namespace kelvarin
