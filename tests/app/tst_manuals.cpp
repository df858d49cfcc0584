// The manual pages against the programs: each page, as `man -l` shows it, lists the same
// usage lines and options as the program's --help; sonorel's page lists exactly the keys
// the window answers, and its --help names them too; the pages and the metainfo name the
// formats the programs read: both codecs, and for the player PCM (WAV files under an AUD name).
#include "app/ProgramObjects.h"
#include "app/Unit2.h"

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

#include <map>
#include <tuple>

namespace {

const QString SourceDir = QStringLiteral(SONOREL_SOURCE_DIR);
const QString BinaryDir = QStringLiteral(SONOREL_BINARY_DIR);

// Runs Program with Arguments; its standard output, or a null array when it failed.
QByteArray Output(const QString& Program, const QStringList& Arguments,
                  const QProcessEnvironment& Environment = QProcessEnvironment::systemEnvironment())
{
    QProcess Process;
    Process.setProcessEnvironment(Environment);
    Process.start(Program, Arguments);
    if (!Process.waitForFinished(60000) || Process.exitStatus() != QProcess::NormalExit || Process.exitCode() != 0)
        return {};
    return Process.readAllStandardOutput();
}

// The page as man shows it, in one line per output line: wide enough that no usage line
// wraps, with groff's hyphens and minus signs read as the dashes typed on a command line.
QString RenderedPage(const QString& Page)
{
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("200"));
    Environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    Environment.remove(QStringLiteral("MAN_KEEP_FORMATTING"));
    QString Text = QString::fromUtf8(Output(QStringLiteral("man"), {QStringLiteral("-l"), Page}, Environment));
    for (const char16_t Dash : {u'\u2010', u'\u2011', u'\u2212'})
        Text.replace(QChar(Dash), u'-');
    return Text;
}

// The sections of a rendered page by heading (a line that starts in the first column).
std::map<QString, QStringList> Sections(const QString& Page)
{
    std::map<QString, QStringList> Result;
    QString Heading;
    for (const QString& Line : Page.split(u'\n'))
        if (!Line.isEmpty() && !Line.front().isSpace())
            Heading = Line.trimmed();
        else if (!Heading.isEmpty() && !Line.trimmed().isEmpty())
            Result[Heading] << Line.simplified();
    return Result;
}

// The options a text names: words that begin with one or two dashes and a letter, and a
// bare "--".
QSet<QString> OptionsIn(const QString& Text)
{
    static const QRegularExpression Option(QStringLiteral(R"((?<![\w./-])(--?[A-Za-z][\w-]*|--)(?![\w-]))"));
    QSet<QString> Found;
    for (const QRegularExpressionMatch& Match : Option.globalMatch(Text))
        Found << Match.captured(1);
    return Found;
}

// The usage lines of a --help text: those up to the first blank one, without "Usage:".
QStringList UsageLines(const QString& Help)
{
    QStringList Lines;
    for (const QString& Line : Help.split(u'\n')) {
        if (Line.trimmed().isEmpty())
            break;
        Lines << Line.simplified().remove(QRegularExpression(QStringLiteral("^Usage: ")));
    }
    return Lines;
}

// The keys the page's source lists under KEYS: the term after each .TP, as ".B Space" or
// ".BR Esc \", \" Ctrl+Q".
QSet<QString> KeysOfPage(const QString& Source)
{
    QSet<QString> Keys;
    const QStringList Lines = Source.split(u'\n');
    const qsizetype Start = Lines.indexOf(QStringLiteral(".SH KEYS"));
    for (qsizetype I = Start + 1; Start >= 0 && I < Lines.size() && !Lines[I].startsWith(u".SH"); ++I) {
        if (Lines[I] != u".TP" || I + 1 >= Lines.size())
            continue;
        QString Term = Lines[I + 1];
        Term.remove(QRegularExpression(QStringLiteral(R"(^\.BR? )"))).remove(u'"');
        for (const QString& Key : Term.split(u',', Qt::SkipEmptyParts))
            Keys << Key.trimmed().replace(QStringLiteral("\\-"), QStringLiteral("-"));
    }
    return Keys;
}

QString Sorted(const QSet<QString>& Set)
{
    QStringList List(Set.begin(), Set.end());
    List.sort();
    return List.join(u' ');
}

} // namespace

class TestManuals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pageAgreesWithHelp_data();
    void pageAgreesWithHelp();
    void keysAreTheWindows();
    void formatsNamed();
};

void TestManuals::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty())
        QFAIL("man is not installed (package man-db)");
}

void TestManuals::pageAgreesWithHelp_data()
{
    QTest::addColumn<QString>("Program");
    QTest::addColumn<QString>("Page");
    QTest::newRow("sonorel") << BinaryDir + QStringLiteral("/app/sonorel")
                             << SourceDir + QStringLiteral("/docs/man/sonorel.1");
    QTest::newRow("sonorel-decode") << BinaryDir + QStringLiteral("/tools/sonorel-decode")
                                    << SourceDir + QStringLiteral("/docs/man/sonorel-decode.1");
}

void TestManuals::pageAgreesWithHelp()
{
    QFETCH(QString, Program);
    QFETCH(QString, Page);
    const QString Help = QString::fromUtf8(Output(Program, {QStringLiteral("--help")}));
    QVERIFY2(!Help.isEmpty(), "--help printed nothing or failed");
    const std::map<QString, QStringList> Manual = Sections(RenderedPage(Page));
    QVERIFY2(Manual.contains(QStringLiteral("SYNOPSIS")) && Manual.contains(QStringLiteral("OPTIONS")),
             "man -l shows no SYNOPSIS or no OPTIONS");

    QCOMPARE(Manual.at(QStringLiteral("SYNOPSIS")), UsageLines(Help));
    const QSet<QString> InManual = OptionsIn(Manual.at(QStringLiteral("SYNOPSIS")).join(u'\n'))
        + OptionsIn(Manual.at(QStringLiteral("OPTIONS")).join(u'\n'));
    const QSet<QString> InHelp = OptionsIn(Help);
    QVERIFY(InHelp.contains(QStringLiteral("--help")));
    QCOMPARE(Sorted(InManual), Sorted(InHelp));
}

void TestManuals::keysAreTheWindows()
{
    CreateForms({});
    QSet<QString> Window;
    for (const QAction* Action : Mainform->findChildren<QAction*>())
        for (const QKeySequence& Key : Action->shortcuts())
            Window << Key.toString(QKeySequence::PortableText);
    DestroyForms();
    QFile Page(SourceDir + QStringLiteral("/docs/man/sonorel.1"));
    QVERIFY(Page.open(QIODevice::ReadOnly));
    QVERIFY(Window.contains(QStringLiteral("Space"))); // the window's keys were found at all
    QCOMPARE(Sorted(KeysOfPage(QString::fromUtf8(Page.readAll()))), Sorted(Window));
    // --help names each of them, as a word of its own.
    const QString Help
        = QString::fromUtf8(Output(BinaryDir + QStringLiteral("/app/sonorel"), {QStringLiteral("--help")}));
    for (const QString& Key : Window) {
        const QRegularExpression Word(QStringLiteral(R"((?<![\w+])%1(?![\w+]))").arg(QRegularExpression::escape(Key)));
        QVERIFY2(Help.contains(Word), qPrintable(Key + QStringLiteral(" is not in --help")));
    }
}

void TestManuals::formatsNamed()
{
    QFile Metainfo(SourceDir + QStringLiteral("/resources/org.example.sonorel.metainfo.xml"));
    QVERIFY(Metainfo.open(QIODevice::ReadOnly));
    const QStringList Codecs{QStringLiteral("IMA ADPCM"), QStringLiteral("Westwood ADPCM")};
    // sonorel-decode reads AUD files only; the player also plays PCM WAV files under an AUD name.
    const QStringList Played = Codecs + QStringList{QStringLiteral("PCM")};
    const std::tuple<QString, QString, QStringList> Texts[] = {
        {QStringLiteral("sonorel.1"), RenderedPage(SourceDir + QStringLiteral("/docs/man/sonorel.1")), Played},
        {QStringLiteral("sonorel-decode.1"), RenderedPage(SourceDir + QStringLiteral("/docs/man/sonorel-decode.1")),
         Codecs},
        {QStringLiteral("metainfo"), QString::fromUtf8(Metainfo.readAll()), Played},
    };
    // Each as words of their own: "ADPCM" does not name PCM.
    for (const auto& [Name, Text, Formats] : Texts)
        for (const QString& Format : Formats) {
            const QRegularExpression Words(
                QStringLiteral(R"((?<!\w)%1(?!\w))").arg(QRegularExpression::escape(Format)));
            QVERIFY2(Text.simplified().contains(Words), qPrintable(Name + QStringLiteral(" does not name ") + Format));
        }
}

QTEST_MAIN(TestManuals)
#include "tst_manuals.moc"
