#pragma once

// The kinds of column and of dataset state, and the field: one column of a dataset's current row, its
// value, its text and its conversions.

#include "data/Errors.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

class TDataSet;

enum class TFieldType { AutoInc, Date, Time, Float, Memo };

enum class TDataSetState { Inactive, Browse, Edit, Insert };

// One column of a dataset's current row.
class TField
{
public:
    TField(TDataSet* dataSet, QString fieldName, TFieldType dataType);

    const QString& FieldName() const { return m_fieldName; }
    TFieldType DataType() const { return m_dataType; }
    TDataSet* DataSet() const { return m_dataSet; }

    bool IsNull() const;
    // QDate, QTime, double, QString or qint64; a null QVariant when the column is empty.
    QVariant Value() const;
    // Needs edit or insert state. A typed value of the column's kind is stored as it is; a QString is
    // read as a time, then a short date, then a number, else "Invalid value for field '%s'".
    void SetValue(const QVariant& value);
    void Clear();

    // The text a data-bound control shows, in the current locale; empty for a null column.
    QString DisplayText() const;
    // Text typed into a control; empty text empties the column. EConvertError with
    // "'%s' is not a valid time" / "'%s' is not a valid date" /
    // "'%s' is not a valid floating point value for field '%s'".
    void SetText(const QString& text);

    // Variant conversions of the value. A null value raises EVariantError
    // "Could not convert variant of type (Null) into type (String|Integer)"; AsInteger rounds half to
    // even and raises "Overflow while converting variant of type (Double) into type (Integer)".
    QString AsString() const;
    int AsInteger() const;

private:
    friend class TDataSet;
    TDataSet* m_dataSet;
    QString m_fieldName;
    TFieldType m_dataType;
    size_t m_index = 0; // position among the dataset's columns
};
