// Shows the two dialogs on the X display and saves what the screen shows of each:
//   sonorel-dialog-shots OUTPUT_DIR [AUD_FILE]
// The File information dialog shows AUD_FILE's header (the demo sound by default).
// scripts/screenshot-dialogs.sh runs it under Xvfb.
#include "aud/AudHeader.h"
#include "dialogs/About.h"
#include "dialogs/FileInfoUnit.h"
#include "resources/ResourcePaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <cstdio>

namespace {

// Copies the dialog's area from the screen rather than rendering the widget, so the picture
// includes any window frame. The result is false if the window is not exposed in time or the
// picture cannot be saved.
bool Shoot(QDialog& Dialog, const QString& Path)
{
    Dialog.show();
    if (!QTest::qWaitForWindowExposed(&Dialog))
        return false;
    QTest::qWait(300); // let the window system finish drawing
    const QRect Frame = Dialog.frameGeometry();
    const QPixmap Shot = Dialog.screen()->grabWindow(0, Frame.x(), Frame.y(), Frame.width(), Frame.height());
    // Hidden again so that it cannot appear in the next dialog's picture.
    Dialog.hide();
    return Shot.save(Path);
}

} // namespace

int main(int argc, char* argv[])
{
    // Built first because widgets and pixmaps need it; it also removes Qt's own options from argc
    // and argv, so the check below counts only what is left.
    QApplication Application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: sonorel-dialog-shots OUTPUT_DIR [AUD_FILE]\n");
        return 2;
    }
    QIcon Icon;
    Icon.addFile(SonorelResources::Icon16());
    Icon.addFile(SonorelResources::Icon32());
    QApplication::setWindowIcon(Icon);

    const QDir Output(QString::fromLocal8Bit(argv[1]));
    const QString Sound
        = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(SONOREL_SOURCE_DIR "/resources/demo/demo.aud");
    QFile File(Sound);
    std::array<std::uint8_t, AudHeaderSize> Bytes{};
    // A file shorter than the header gives a short count and is refused here, so a partly filled
    // array is never decoded.
    if (!File.open(QIODevice::ReadOnly)
        || File.read(reinterpret_cast<char*>(Bytes.data()), AudHeaderSize) != AudHeaderSize) {
        std::fprintf(stderr, "cannot read the header of %s\n", qPrintable(Sound));
        return 1;
    }
    const AudHeader Header = AudHeaderFromBytes(Bytes);

    TFileInfoForm FileInfo;
    // Plain digits without grouping: a Frequency of 22050 reads "22050 Hz".
    FileInfo.FrequencyText->setText(QString::number(Header.Frequency) + QStringLiteral(" Hz"));
    FileInfo.OutputSizeText->setText(QString::number(Header.OutputSize) + QStringLiteral(" Bytes"));
    FileInfo.DataSizeText->setText(QString::number(Header.DataSize) + QStringLiteral(" Bytes"));
    TAboutBox About;

    // A failed first shot skips the second; if only the second fails, file-information.png has
    // already been written.
    const bool Done = Shoot(FileInfo, Output.filePath(QStringLiteral("file-information.png")))
        && Shoot(About, Output.filePath(QStringLiteral("about-box.png")));
    if (!Done)
        std::fprintf(stderr, "could not take the screenshots\n");
    return Done ? 0 : 1;
}
