#include "data/EngineImpl.h"

#include "data/Convert.h"

#include <QVarLengthArray>

#include <climits>
#include <cmath>
#include <optional>

namespace
{

// Dates and times as day numbers (days since 30 Dec 1899, the time of day as the fraction), so a
// value of one kind can be stored in a column of another.
QDate DayZero()
{
    return QDate(1899, 12, 30);
}

std::optional<double> DayNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return double(DayZero().daysTo(value.toDate()));
    case QMetaType::QTime:
        return value.toTime().msecsSinceStartOfDay() / 86400000.0;
    case QMetaType::QDateTime:
        return double(DayZero().daysTo(value.toDateTime().date())) +
               value.toDateTime().time().msecsSinceStartOfDay() / 86400000.0;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

QVariant FromDayNumber(double number, TFieldType type)
{
    const double day = std::floor(number);
    switch (type) {
    case TFieldType::Date:
        return DayZero().addDays(qint64(day));
    case TFieldType::Time:
        return QTime::fromMSecsSinceStartOfDay(int(std::llround((number - day) * 86400000.0) % 86400000));
    case TFieldType::AutoInc:
        return qint64(std::llround(number));
    default:
        return number;
    }
}

// A text value is read as a time, then a short date, then a number; a number column reads a number.
std::optional<double> TextNumber(const QString& text, TFieldType type)
{
    if (type == TFieldType::Float)
        return TextToFloat(text);
    if (const std::optional<QTime> time = TextToTime(text))
        return DayNumber(*time);
    if (const std::optional<QDate> date = TextToDate(text))
        return DayNumber(*date);
    return TextToFloat(text);
}

QVariant Coerce(const QVariant& value, const TField& field)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (field.DataType() == TFieldType::Memo)
        return value.toString();
    const std::optional<double> number = value.typeId() == QMetaType::QString
                                             ? TextNumber(value.toString(), field.DataType())
                                             : DayNumber(value);
    if (!number)
        throw EConvertError(QStringLiteral("Invalid value for field '%1'").arg(field.FieldName()));
    return FromDayNumber(*number, field.DataType());
}

QString VariantTypeName(TFieldType type)
{
    switch (type) {
    case TFieldType::AutoInc:
        return QStringLiteral("Int64");
    case TFieldType::Float:
        return QStringLiteral("Double");
    case TFieldType::Memo:
        return QStringLiteral("String");
    default:
        return QStringLiteral("Date");
    }
}

[[noreturn]] void NotConvertible(const QString& from, const QString& to)
{
    throw EVariantError(
        QStringLiteral("Could not convert variant of type (%1) into type (%2)").arg(from, to));
}

// The short date text of a date column, asked for on every row a walk or a control shows. The locale's
// format is split once into its pieces and reused while the format and the digits stay the same; a
// format with any field but d, dd, M, MM and yyyy, quoted text, other digits or a year outside 1000 to
// 9999 goes to DateText.
class TShortDateText
{
public:
    QString Text(QDate date)
    {
        const QLocale locale;
        const QString format = ShortDateFormat(locale);
        const QString zero = locale.zeroDigit();
        if (format != m_format || zero != m_zero)
            Compile(format, zero);
        int year = 0;
        int month = 0;
        int day = 0;
        date.getDate(&year, &month, &day);
        if (!m_plain || year < 1000 || year > 9999)
            return DateText(date, locale);
        QVarLengthArray<char16_t, 32> text;
        for (const TPiece& piece : m_pieces) {
            switch (piece.kind) {
            case TKind::Text:
                text.append(reinterpret_cast<const char16_t*>(piece.text.constData()), piece.text.size());
                break;
            case TKind::Day:
                AppendNumber(text, day, piece.width);
                break;
            case TKind::Month:
                AppendNumber(text, month, piece.width);
                break;
            case TKind::Year:
                AppendNumber(text, year, 4);
                break;
            }
        }
        return QString(reinterpret_cast<const QChar*>(text.constData()), text.size());
    }

private:
    enum class TKind { Text, Day, Month, Year };
    struct TPiece {
        TKind kind;
        int width;
        QString text;
    };

    // value from 0 to 9999, zero-padded to width
    static void AppendNumber(QVarLengthArray<char16_t, 32>& text, int value, int width)
    {
        char16_t digits[4];
        int count = 0;
        do {
            digits[count++] = char16_t(u'0' + value % 10);
            value /= 10;
        } while (value > 0 && count < 4);
        for (int i = count; i < width; ++i)
            text.append(u'0');
        while (count > 0)
            text.append(digits[--count]);
    }

    void Compile(const QString& format, const QString& zero)
    {
        m_format = format;
        m_zero = zero;
        m_pieces.clear();
        m_plain = zero == u"0";
        for (qsizetype i = 0; i < format.size() && m_plain;) {
            const QChar c = format.at(i);
            qsizetype run = 1;
            while (i + run < format.size() && format.at(i + run) == c)
                ++run;
            if (c == u'd' && run <= 2)
                m_pieces.push_back({TKind::Day, int(run), {}});
            else if (c == u'M' && run <= 2)
                m_pieces.push_back({TKind::Month, int(run), {}});
            else if (c == u'y' && run == 4)
                m_pieces.push_back({TKind::Year, 4, {}});
            else if (c == u'\'' || (c.unicode() < 128 && c.isLetter()))
                m_plain = false;
            else
                m_pieces.push_back({TKind::Text, 0, format.mid(i, run)});
            i += run;
        }
    }

    QString m_format;
    QString m_zero;
    bool m_plain = false;
    std::vector<TPiece> m_pieces;
};

QString ShortDateText(QDate date)
{
    static TShortDateText cache; // the engine runs on the GUI thread only
    return cache.Text(date);
}

// The long time text of a time column. The format made from the locale's own long time format is
// worked out again only when that one changes.
QString LongTimeText(QTime time)
{
    static QString source;
    static QString format;
    const QLocale locale;
    const QString current = locale.timeFormat(QLocale::LongFormat);
    if (current != source || format.isEmpty()) {
        source = current;
        format = LongTimeFormat(locale);
    }
    return locale.toString(time, format);
}

} // namespace

TField::TField(TDataSet* dataSet, QString fieldName, TFieldType dataType)
    : m_dataSet(dataSet), m_fieldName(std::move(fieldName)), m_dataType(dataType)
{
}

bool TField::IsNull() const
{
    return m_dataSet->d->IsNull(m_index);
}

QVariant TField::Value() const
{
    return m_dataSet->d->Value(m_index);
}

void TField::SetValue(const QVariant& value)
{
    m_dataSet->d->CheckWritable(*this);
    m_dataSet->d->SetPending(m_index, Coerce(value, *this));
}

void TField::Clear()
{
    m_dataSet->d->CheckWritable(*this);
    m_dataSet->d->SetPending(m_index, QVariant());
}

QString TField::DisplayText() const
{
    const QVariant value = Value();
    if (value.isNull())
        return {};
    switch (m_dataType) {
    case TFieldType::Date:
        return ShortDateText(value.toDate());
    case TFieldType::Time:
        return LongTimeText(value.toTime());
    case TFieldType::Float:
        return FloatText(value.toDouble());
    default:
        return value.toString();
    }
}

void TField::SetText(const QString& text)
{
    m_dataSet->d->CheckWritable(*this);
    QVariant value;
    if (m_dataType == TFieldType::Memo) {
        if (!text.isEmpty())
            value = text;
    } else if (!text.trimmed().isEmpty()) {
        switch (m_dataType) {
        case TFieldType::Date:
            if (const std::optional<QDate> date = TextToDate(text))
                value = *date;
            else
                throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
            break;
        case TFieldType::Time:
            if (const std::optional<QTime> time = TextToTime(text))
                value = *time;
            else
                throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
            break;
        default:
            if (const std::optional<double> number = TextToFloat(text))
                value = *number;
            else
                throw EConvertError(QStringLiteral("'%1' is not a valid floating point value for field '%2'")
                                        .arg(text, m_fieldName));
        }
    }
    m_dataSet->d->SetPending(m_index, value);
}

QString TField::AsString() const
{
    if (IsNull())
        NotConvertible(QStringLiteral("Null"), QStringLiteral("String"));
    return DisplayText();
}

int TField::AsInteger() const
{
    const QVariant value = Value();
    if (value.isNull())
        NotConvertible(QStringLiteral("Null"), QStringLiteral("Integer"));
    std::optional<double> number =
        m_dataType == TFieldType::Memo ? TextToFloat(value.toString()) : DayNumber(value);
    if (!number)
        NotConvertible(QStringLiteral("String"), QStringLiteral("Integer"));
    // The default rounding mode sends halves to the even neighbour: 98.5 -> 98, 99.5 -> 100.
    const double rounded = std::nearbyint(*number);
    if (!std::isfinite(rounded) || rounded < double(INT_MIN) || rounded > double(INT_MAX))
        throw EVariantError(
            QStringLiteral("Overflow while converting variant of type (%1) into type (Integer)")
                .arg(VariantTypeName(m_dataType)));
    return int(rounded);
}
