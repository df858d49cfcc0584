#pragma once

#include "dialogs/FixedDialog.h"

#include <functional>
#include <random>

class TBevel;
class QLabel;
class QPushButton;
class TClickLabel;

// Show mode asking the desktop not to activate what it opens.
inline constexpr int SW_SHOWNOACTIVATE = 4;

// ShellOpen's results. As with the shell call whose shape it keeps, a result above 32
// means the target was handed to the desktop.
inline constexpr int SE_OPENED = 33;
inline constexpr int SE_NO_HANDLER = 31; // the desktop has nothing that opens it
inline constexpr int SE_TOO_LONG = 0;    // a text of 80 characters or more: not opened

// Hands Target to the desktop's default handler (a web address, a "mailto:" link, a
// file). Each text must be shorter than 80 characters; a longer one is refused rather
// than cut. A relative file target is taken relative to Directory. The desktop handler
// takes no parameters and chooses its own way of showing, so Parameters and ShowCmd
// are accepted for the caller's sake only.
int ShellOpen(const QString& Target, const QString& Parameters, const QString& Directory, int ShowCmd);

// The About box: name, version, copyright, two links handed to the desktop, and an icon
// that shakes the window when clicked.
class TAboutBox : public TFixedDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* Parent = nullptr);

    static QString AuthorName();
    static QString AuthorEMail();
    static QString WebPage();

    QLabel* Image1 = nullptr; // the paper, stretched under everything
    TBevel* Bevel1 = nullptr;
    QPushButton* OKBtn = nullptr;  // "Ok", default button, closes with Accepted
    QLabel* Label5 = nullptr;      // "WWW:"
    QLabel* Label4 = nullptr;      // "eMail:"
    TClickLabel* Label2 = nullptr; // the author's name, opens a mail to the author
    TClickLabel* Label6 = nullptr; // the web page, opens it
    QLabel* Label1 = nullptr;      // the author's e-mail address in parentheses
    QLabel* Label3 = nullptr;      // copyright, first line: the years and the maker
    QLabel* Label8 = nullptr;      // copyright, second line
    QLabel* Label9 = nullptr;      // "Version 1.0 for Linux"
    QLabel* Label7 = nullptr;      // "Sonorel"
    TClickLabel* Image2 = nullptr; // the application's icon; a click shakes the window

    // What the shake measures against and how it draws its steps; by default the
    // primary screen and a generator seeded from the clock at every shake. Random(N)
    // returns an integer from 0 to N - 1.
    void SetShakeScreen(std::function<QRect()> Screen);
    void SetShakeRandom(std::function<int(int)> Random);

    // A close asked for while the window shakes waits until the shake is over.
    void done(int Result) override;

    void FormCreate();
    void Label2Click();
    void Label6Click();
    void Label2MouseDown();
    void Label2MouseUp();
    void Label6MouseDown();
    void Label6MouseUp();
    void Image2Click();

protected:
    // The primary screen.
    QRect CentringArea() const override;

private:
    void OpenLink(const QString& Link);
    QRect ShakeScreen() const;
    int ShakeRandom(int Range);

    std::function<QRect()> FShakeScreen;
    std::function<int(int)> FShakeRandom;
    std::mt19937 FRandomEngine;
    int FShakeDepth = 0;
    bool FCloseRequested = false;
    int FRequestedResult = 0;
};
