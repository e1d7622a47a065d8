#pragma once

// A date field with a calendar pop-up, in the user's short date format with a four-digit year
// (day/month/year under Italian settings).

#include <QDateEdit>
#include <QLocale>

class TCampoData : public QDateEdit
{
    Q_OBJECT
public:
    // The field's name doubles as its accessible name ("Dal", "Al").
    explicit TCampoData(const QString& nome, QWidget* parent = nullptr, const QLocale& locale = QLocale());
};
