// The date field: the user's short date format with a four-digit year, typed and shown, and a calendar.

#include "report/CampoData.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>

class TstCampoData : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void userFormatWithFourDigitYear_data();
    void userFormatWithFourDigitYear();
};

void TstCampoData::userFormatWithFourDigitYear_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("read");
    QTest::newRow("Italian") << QLocale(QLocale::Italian, QLocale::Italy) << QStringLiteral("01/09/2026")
                             << QStringLiteral("15/03/2025") << QDate(2025, 3, 15);
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << QStringLiteral("9/1/2026")
                             << QStringLiteral("3/15/2025") << QDate(2025, 3, 15);
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral("01.09.2026")
                            << QStringLiteral("15.03.2025") << QDate(2025, 3, 15);
}

void TstCampoData::userFormatWithFourDigitYear()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QDate, read);
    QLocale::setDefault(locale);

    TCampoData campo(QStringLiteral("Dal"));
    QCOMPARE(campo.objectName(), QStringLiteral("Dal"));
    QCOMPARE(campo.accessibleName(), QStringLiteral("Dal"));
    QVERIFY(campo.calendarPopup());
    QCOMPARE(campo.date(), QDate::currentDate());
    QCOMPARE(campo.calendarWidget()->firstDayOfWeek(), locale.firstDayOfWeek());

    campo.setDate(QDate(2026, 9, 1));
    QCOMPARE(campo.text(), shown);

    QLineEdit* testo = campo.findChild<QLineEdit*>();
    QVERIFY(testo);
    testo->setText(typed);
    QTest::keyClick(&campo, Qt::Key_Enter);
    QCOMPARE(campo.date(), read);
}

QTEST_MAIN(TstCampoData)
#include "tst_campodata.moc"
