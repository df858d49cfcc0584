// Moving in the sound from the keyboard. The seek buttons stay disabled, so these keys are
// the window's own and act on the model directly; each is the user taking over, as a click
// is. The model does nothing without a file.
#include "app/Playback.h"
#include "app/Unit2.h"

#include <QAction>

#include <chrono>

namespace {

constexpr std::chrono::microseconds SeekStep = std::chrono::seconds(5);

} // namespace

void TMainform::BuildSeekKeys()
{
    const auto AddKey = [this](const QString& Name, Qt::Key Key, auto Move) {
        auto* Action = new QAction(Name, this);
        Action->setShortcut(QKeySequence(Key));
        Action->setShortcutContext(Qt::WindowShortcut);
        Action->setAutoRepeat(true); // holding Right skips on
        addAction(Action);
        connect(
            Action, &QAction::triggered, this,
            [this, Move] {
                Playback->TakeOver();
                Move(*Playback);
            });
        return Action;
    };
    BackKey = AddKey(
        QStringLiteral("Seek backward"), Qt::Key_Left, [](TPlayback& Model) { Model.SeekBy(-SeekStep); });
    ForwardKey = AddKey(
        QStringLiteral("Seek forward"), Qt::Key_Right, [](TPlayback& Model) { Model.SeekBy(SeekStep); });
    StartKey = AddKey(
        QStringLiteral("To the start"), Qt::Key_Home,
        [](TPlayback& Model) { Model.SeekTo(std::chrono::microseconds(0)); });
    EndKey = AddKey(QStringLiteral("To the end"), Qt::Key_End,
                    [](TPlayback& Model) { Model.SeekTo(Model.Length().Time); });
}
