#include "TestSupport.h"

#include "app/F_About.h"
#include "app/F_Main.h"
#include "app/Layout.h"
#include "app/MessageBox.h"
#include "app/Program.h"
#include "archive/F_CambioAnno.h"
#include "archive/F_CreaArchivio.h"
#include "data/Errors.h"
#include "data/F_DB.h"
#include "diary/F_Agenda.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <optional>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(TAnswer)

namespace
{

// Waits for the next modal window, hands it to look, then closes it. Gives up after a few seconds so a
// window that never opens fails the test instead of hanging it. delayMs keeps the window open longer.
void CloseNextModal(std::function<void(QWidget*)> look, int delayMs = 0)
{
    auto* timer = new QTimer(qApp);
    const QDeadlineTimer giveUp(5000 + delayMs);
    const QDeadlineTimer earliest(delayMs);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget* window = QApplication::activeModalWidget();
        if (!giveUp.hasExpired() && (!window || !earliest.hasExpired()))
            return;
        timer->deleteLater();
        if (window) {
            look(window);
            window->close();
        }
    });
    timer->start(20);
}

// What a message box showed.
struct TBoxSeen {
    QString title;
    QString text;
    int icon = -1;
    QStringList buttons;
    QMessageBox::StandardButtons standard;
};

// Records the next message box into seen, clicks its button whose text is click (if given), then closes it.
void WatchNextBox(TBoxSeen& seen, const QString& click = {})
{
    CloseNextModal([&seen, click](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.standard = box->standardButtons();
        for (QAbstractButton* b : box->buttons()) {
            seen.buttons << b->text();
            if (!click.isEmpty() && b->text() == click)
                b->click();
        }
    });
}

QLabel* Panel(int index)
{
    return FMain->findChild<QLabel*>(QStringLiteral("Panel%1").arg(index));
}

QString TimeRegex(const QString& hourMinuteSecond, const QString& tail = {})
{
    return QStringLiteral("^") + hourMinuteSecond + tail + QStringLiteral("$");
}

} // namespace

class TstMain : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controls_data();
    void controls();
    void windowAndStatusBar();
    void menus_data();
    void menus();
    void commands_data();
    void commands();
    void exitEndsProgram_data();
    void exitEndsProgram();

    void clock_data();
    void clock();
    void clockTicksAndFollowsLocale();
    void clockRunsWhileModal();

    void accessibleNames_data();
    void accessibleNames();

    void messageBox_data();
    void messageBox();
    void questionBox_data();
    void questionBox();
    void applicationSetUp();
    void applicationError();

private:
    std::optional<TTempHome> m_home;
    std::optional<TMessageRecorder> m_messages;
    std::unique_ptr<TProgram> m_program;
};

void TstMain::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("KORVANEX"));
    QCoreApplication::setApplicationName(QStringLiteral("Sormelin"));
}

void TstMain::init()
{
    QLocale::setDefault(QLocale::system());
    m_home.emplace();
    m_messages.emplace();
    m_program = std::make_unique<TProgram>();
}

void TstMain::cleanup()
{
    m_program.reset();
    m_messages.reset();
    m_home.reset();
    QLocale::setDefault(QLocale::system());
}

void TstMain::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QColor>("color"); // text colour, or the background of a band

    const QFont tahoma = DefaultFont();
    const QColor none;
    QTest::newRow("band") << u"CoolBar1"_s << QRect(0, 0, 742, 65) << QString() << tahoma
                          << BgrColor(0xF8D3BA);
    QTest::newRow("toolbar") << u"ToolBar1"_s << QRect(9, 0, 725, 49) << QString() << tahoma << none;
    QTest::newRow("logo") << u"Image1"_s << QRect(0, 72, 437, 152) << QString() << tahoma << none;
    QTest::newRow("version") << u"Label2"_s << QRect(368, 176, 65, 17) << u"Ver. 1.0"_s
                             << PixelFont(QStringLiteral("Palatino Linotype"), 13, false, true)
                             << QColor(Qt::red);
    QTest::newRow("working year") << u"StaticText1"_s << QRect(8, 232, 57, 25) << u"2009"_s
                                  << PixelFont(QStringLiteral("Arial"), 19, true) << QColor(Qt::blue);
}

void TstMain::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QFont, font);
    QFETCH(QColor, color);

    auto* widget = FMain->findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(widget->font().family(), font.family());
    QCOMPARE(widget->font().pixelSize(), font.pixelSize());
    QCOMPARE(widget->font().bold(), font.bold());
    QCOMPARE(widget->font().italic(), font.italic());
    if (auto* label = qobject_cast<QLabel*>(widget))
        QCOMPARE(label->text(), text);
    if (color.isValid() && widget->autoFillBackground())
        QCOMPARE(widget->palette().color(QPalette::Window), color);
    else if (color.isValid())
        QCOMPARE(widget->palette().color(QPalette::WindowText), color);
}

void TstMain::windowAndStatusBar()
{
    QCOMPARE(FMain->windowTitle(), QStringLiteral("Sormelin"));
    QCOMPARE(FMain->size(), ClientSize(QSize(750, 665)));
    QCOMPARE(FMain->centralWidget()->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(FMain->findChild<QLabel*>(QStringLiteral("Image1"))->pixmap().size(), QSize(437, 152));

    auto* toolBar = FMain->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    QStringList buttons;
    for (QAction* action : toolBar->actions())
        buttons << toolBar->widgetForAction(action)->objectName();
    QCOMPARE(buttons, QStringList({u"ToolButton2"_s, u"ToolButton4"_s, u"ToolButton5"_s}));
    for (const char* name : {"ToolButton2", "ToolButton5"})
        QCOMPARE(FMain->findChild<QToolButton*>(QLatin1String(name))->size(), QSize(39, 38));
    QCOMPARE(FMain->findChild<QWidget*>(QStringLiteral("ToolButton4"))->width(), 8);

    QCOMPARE(FMain->statusBar()->objectName(), QStringLiteral("StatusBar1"));
    QCOMPARE(FMain->statusBar()->height(), 39);
    QCOMPARE(Panel(0)->width(), 80);
    QCOMPARE(Panel(0)->alignment(), Qt::AlignCenter);
    QCOMPARE(Panel(0)->layoutDirection(), Qt::RightToLeft);
    QCOMPARE(Panel(0)->frameShadow(), QFrame::Raised);
    QCOMPARE(Panel(1)->width(), 600);
    QCOMPARE(Panel(2)->width(), 50);
    QCOMPARE(Panel(2)->alignment(), Qt::AlignCenter);

    // The toolbar's images come from the data module once the window shows.
    FMain->show();
    auto* diary = FMain->findChild<QToolButton*>(QStringLiteral("ToolButton2"));
    auto* exit = FMain->findChild<QToolButton*>(QStringLiteral("ToolButton5"));
    QVERIFY(!diary->icon().isNull());
    QCOMPARE(diary->icon().cacheKey(), FDB->ImageList2BIG.value(3).cacheKey());
    QCOMPARE(exit->icon().cacheKey(), FDB->ImageList2BIG.value(0).cacheKey());

    // Laid out, the three panels lie inside the window, side by side.
    int left = 0;
    for (int i = 0; i < 3; ++i) {
        const QRect panel(Panel(i)->mapTo(FMain, QPoint()), Panel(i)->size());
        QVERIFY2(FMain->rect().contains(panel), qPrintable(QStringLiteral("Panel%1").arg(i)));
        QVERIFY(panel.left() >= left);
        left = panel.right();
    }
}

void TstMain::menus_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("items"); // "-" is a separator
    QTest::newRow("documents") << u"&Documenti"_s << QStringList({u"&Agenda"_s, u"-"_s, u"&Esci"_s});
    QTest::newRow("tools") << u"&Strumenti"_s
                           << QStringList({u"Cambio Anno"_s, u"Crea Nuovo Archivio"_s, u"-"_s,
                                           u"Esporta Dati (CSV)..."_s, u"Importa Dati (CSV)..."_s,
                                           u"Importa Archivi Precedenti..."_s, u"-"_s,
                                           u"Backup Archivi..."_s, u"Ripristina Backup..."_s});
    QTest::newRow("help") << u"?"_s << QStringList({u"About"_s});
}

void TstMain::menus()
{
    QFETCH(QString, title);
    QFETCH(QStringList, items);

    QStringList titles;
    QMenu* menu = nullptr;
    for (QAction* action : FMain->menuBar()->actions()) {
        titles << action->text();
        if (action->text() == title)
            menu = action->menu();
    }
    QCOMPARE(titles, QStringList({u"&Documenti"_s, u"&Strumenti"_s, u"?"_s}));
    QVERIFY(menu);
    QStringList shown;
    for (QAction* action : menu->actions())
        shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(shown, items);
    QVERIFY(!menu->separatorsCollapsible() || !items.endsWith(QStringLiteral("-")));
}

void TstMain::commands_data()
{
    QTest::addColumn<QString>("trigger"); // a menu item or a toolbar button
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("tableOpen");
    QTest::newRow("Agenda menu") << u"Agenda1"_s << u"FAgenda"_s << true;
    QTest::newRow("diary button") << u"ToolButton2"_s << u"FAgenda"_s << true;
    QTest::newRow("Cambio Anno") << u"CambioAnno1"_s << u"FCambioAnno"_s << false;
    QTest::newRow("Crea Nuovo Archivio") << u"CreaNuovoArchivio1"_s << u"FCreaArchivio"_s << false;
    QTest::newRow("About") << u"About1"_s << u"FF_About"_s << false;
}

// Each command twice: the diary opens its table again before every show.
void TstMain::commands()
{
    QFETCH(QString, trigger);
    QFETCH(QString, window);
    QFETCH(bool, tableOpen);

    FMain->show();
    QVERIFY2(m_messages->Errors().isEmpty(), qPrintable(m_messages->Errors().join(u'\n')));
    const QHash<QString, QWidget*> windows{{u"FAgenda"_s, FAgenda},
                                           {u"FCambioAnno"_s, FCambioAnno},
                                           {u"FCreaArchivio"_s, FCreaArchivio},
                                           {u"FF_About"_s, FF_About}};
    for (int round = 0; round < 2; ++round) {
        FDB->T_Nortav->Close();
        QWidget* opened = nullptr;
        bool activeWhenShown = false;
        CloseNextModal([&](QWidget* w) {
            opened = w;
            activeWhenShown = FDB->T_Nortav->Active();
        });
        if (auto* action = FMain->findChild<QAction*>(trigger))
            action->trigger();
        else
            FMain->findChild<QToolButton*>(trigger)->click();
        QCOMPARE(opened, windows.value(window));
        QCOMPARE(activeWhenShown, tableOpen);
        QVERIFY(FMain->isVisible());
    }
    QVERIFY2(m_messages->Errors().isEmpty(), qPrintable(m_messages->Errors().join(u'\n')));
}

void TstMain::exitEndsProgram_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("Esci menu") << u"Esci1"_s;
    QTest::newRow("exit button") << u"ToolButton5"_s;
}

// Closing the main window ends the event loop.
void TstMain::exitEndsProgram()
{
    QFETCH(QString, trigger);
    FMain->show();
    QTimer::singleShot(0, FMain, [&] {
        if (auto* action = FMain->findChild<QAction*>(trigger))
            action->trigger();
        else
            FMain->findChild<QToolButton*>(trigger)->click();
    });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
    giveUp.start(3000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!FMain->isVisible());
}

void TstMain::clock_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("24-hour, no leading zero, period")
        << u"fi_FI"_s << TimeRegex(QStringLiteral("(1?\\d|2[0-3])\\.[0-5]\\d\\.[0-5]\\d"));
    QTest::newRow("12-hour with marker")
        << u"en_US"_s
        << TimeRegex(QStringLiteral("([1-9]|1[0-2]):[0-5]\\d:[0-5]\\d"), QStringLiteral(" (AM|PM)"));
}

void TstMain::clock()
{
    QFETCH(QString, locale);
    QFETCH(QString, pattern);
    QLocale::setDefault(QLocale(locale));
    const QString format =
        locale == QLatin1String("fi_FI") ? QStringLiteral("H.mm.ss") : QStringLiteral("h:mm:ss AP");

    const QTime before = QTime::currentTime();
    FMain->Timer1Timer();
    const QTime after = QTime::currentTime();
    const QString text = Panel(0)->text();
    QVERIFY2(QRegularExpression(pattern).match(text).hasMatch(), qPrintable(text));
    QVERIFY2(text == before.toString(format) || text == after.toString(format), qPrintable(text));
}

// The timer runs from creation and each tick reads the locale then in force.
void TstMain::clockTicksAndFollowsLocale()
{
    QLocale::setDefault(QLocale(QStringLiteral("fi_FI")));
    QTRY_VERIFY_WITH_TIMEOUT(Panel(0)->text().contains(u'.'), 3000);
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    QTRY_VERIFY_WITH_TIMEOUT(Panel(0)->text().endsWith(QStringLiteral("M")), 3000);
    QVERIFY(Panel(0)->text().contains(u':'));
    QVERIFY(m_messages->Entries().isEmpty());
}

void TstMain::clockRunsWhileModal()
{
    Panel(0)->clear();
    QString shownMeanwhile;
    CloseNextModal([&](QWidget*) { shownMeanwhile = Panel(0)->text(); }, 2500);
    FMain->CambioAnno1Click();
    QVERIFY(!shownMeanwhile.isEmpty());
}

void TstMain::accessibleNames_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("button"); // a button also shows its name as tooltip

    const auto add = [](const char* window, const QString& control, const QString& name, bool button) {
        QTest::addRow("%s %s", window, qPrintable(control))
            << QString::fromLatin1(window) << control << name << button;
    };
    add("FMain", u"ToolButton2"_s, u"Agenda"_s, true);
    add("FMain", u"ToolButton5"_s, u"Esci"_s, true);
    for (const char* command : {"Nuovo", "Modifica", "Salva", "Cancella", "Annulla", "Stampa", "Esci"})
        add("FAgenda", u"TB"_s + QLatin1String(command), QLatin1String(command), true);
    const std::pair<const char*, const char*> navigator[] = {
        {"First", "Primo"}, {"Prior", "Precedente"}, {"Next", "Successivo"}, {"Last", "Ultimo"}};
    for (const auto& [button, name] : navigator)
        add("FAgenda", QLatin1String(button), QLatin1String(name), true);
    for (int n = 1; n <= 10; ++n) {
        const QString number = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        add("FAgenda", u"ORACont"_s + number, u"Ora Controllo "_s + number, false);
        add("FAgenda", u"Val"_s + number, u"Valore Glicemico "_s + number, false);
    }
    add("FAgenda", u"Data"_s, u"Data Controllo"_s, false);
    add("FAgenda", u"Note"_s, u"Note"_s, false);
    add("FAgenda", u"TDal"_s, u"Dal"_s, false);
    add("FAgenda", u"TAl"_s, u"Al"_s, false);
    add("FCambioAnno", u"Edit1"_s, u"Anno di Lavoro"_s, false);
    add("FCreaArchivio", u"Edit1"_s, u"Anno di Lavoro"_s, false);
}

// What a screen reader gets for the controls without words of their own.
void TstMain::accessibleNames()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(bool, button);

    const QHash<QString, QWidget*> windows = {{u"FMain"_s, FMain},
                                              {u"FAgenda"_s, FAgenda},
                                              {u"FCambioAnno"_s, FCambioAnno},
                                              {u"FCreaArchivio"_s, FCreaArchivio}};
    auto* widget = windows.value(window)->findChild<QWidget*>(control);
    QVERIFY(widget);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    if (button)
        QCOMPARE(widget->toolTip(), name);
}

void TstMain::messageBox_data()
{
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("icon");
    QTest::newRow("message, carriage returns")
        << false << u" ERRORE NEI PERCORSO DEL PROGRAMMA \r\r     CHIUDERE E RIAVVIARE"_s
        << u" ERRORE NEI PERCORSO DEL PROGRAMMA \n\n     CHIUDERE E RIAVVIARE"_s << int(QMessageBox::NoIcon);
    QTest::newRow("error gets its period")
        << true << u"Table is busy"_s << u"Table is busy."_s << int(QMessageBox::Critical);
}

void TstMain::messageBox()
{
    QFETCH(bool, error);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(int, icon);

    PreparaApplicazione(*qApp);
    TBoxSeen seen;
    WatchNextBox(seen);
    error ? HandleError(text) : ShowMessage(text);
    QCOMPARE(seen.title, QStringLiteral("Sormelin"));
    QCOMPARE(seen.text, shown);
    QCOMPARE(seen.icon, icon);
    QCOMPARE(seen.buttons.size(), 1);
    QCOMPARE(seen.standard, QMessageBox::Ok);
}

void TstMain::questionBox_data()
{
    QTest::addColumn<QString>("button"); // clicked, or "" to close the box
    QTest::addColumn<TAnswer>("answer");
    QTest::newRow("Sì") << u"Sì"_s << TAnswer::Yes;
    QTest::newRow("No") << u"No"_s << TAnswer::No;
    QTest::newRow("Annulla") << u"Annulla"_s << TAnswer::Cancel;
    QTest::newRow("closed") << QString() << TAnswer::Cancel;
}

// The question box: application title, question icon, the text on its lines, three buttons.
void TstMain::questionBox()
{
    QFETCH(QString, button);
    QFETCH(TAnswer, answer);

    PreparaApplicazione(*qApp);
    TBoxSeen seen;
    WatchNextBox(seen, button);
    QCOMPARE(AskQuestion(u"Primo\rSecondo?"_s), answer);
    QCOMPARE(seen.title, QStringLiteral("Sormelin"));
    QCOMPARE(seen.text, u"Primo\nSecondo?"_s);
    QCOMPARE(seen.icon, int(QMessageBox::Question));
    seen.buttons.sort();
    QCOMPARE(seen.buttons, QStringList({u"Annulla"_s, u"No"_s, u"Sì"_s}));
}

// Settings and data folder names, the desktop entry and icon, Qt's Italian texts, the stand-in fonts.
// fonts.
void TstMain::applicationSetUp()
{
    PreparaApplicazione(*qApp);
    QVERIFY(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                .endsWith(QStringLiteral("/KORVANEX/Sormelin")));
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("example.korvanex.Sormelin"));
    QVERIFY(!QApplication::windowIcon().pixmap(32, 32).isNull());
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annulla"));
    QCOMPARE(QFontInfo(DefaultFont()).family(), QStringLiteral("Tahoma"));
    QCOMPARE(QFontInfo(PixelFont(QStringLiteral("Arial"), 19)).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(QFontInfo(PixelFont(QStringLiteral("Times New Roman"), 13)).family(),
             QStringLiteral("Liberation Serif"));
    QVERIFY(QFontInfo(PixelFont(QStringLiteral("Palatino Linotype"), 13)).family().startsWith(u"P052"_s));
}

// A failure while creating the objects: no window, one "Application Error" box, exit code 1.
void TstMain::applicationError()
{
    m_program.reset();
    QString title, text;
    int icon = -1;
    int visibleOthers = -1;
    CloseNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        title = w->windowTitle();
        text = box ? box->text() : QString();
        icon = box ? box->icon() : -1;
        visibleOthers = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            visibleOthers += top != w && top->isVisible();
    });
    const int code = RunProgram([]() -> std::unique_ptr<TProgram> {
        auto program = std::make_unique<TProgram>();
        throw EEngineError(QStringLiteral("An error occurred while attempting to initialize the database "
                                          "engine (error $2108)"));
    });
    QCOMPARE(code, 1);
    QCOMPARE(title, QStringLiteral("Application Error"));
    QCOMPARE(text, QStringLiteral("An error occurred while attempting to initialize the database engine "
                                  "(error $2108)"));
    QCOMPARE(icon, int(QMessageBox::Critical));
    QCOMPARE(visibleOthers, 0);
    QVERIFY(!FMain);
}

QTEST_MAIN(TstMain)
#include "tst_main.moc"
