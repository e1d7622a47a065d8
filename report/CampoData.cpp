#include "report/CampoData.h"

#include "data/Convert.h"

#include <QCalendarWidget>

TCampoData::TCampoData(const QString& nome, QWidget* parent, const QLocale& locale) : QDateEdit(parent)
{
    setObjectName(nome);
    setAccessibleName(nome);
    setLocale(locale);
    setDisplayFormat(ShortDateFormat(locale));
    setCalendarPopup(true);
    calendarWidget()->setLocale(locale);
    calendarWidget()->setFirstDayOfWeek(locale.firstDayOfWeek());
    setMinimumDate(QDate(1900, 1, 1));
    setMaximumDate(QDate(9999, 12, 31));
    setDate(QDate::currentDate());
}
