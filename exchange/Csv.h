#pragma once

// Comma-separated text as RFC 4180 writes it: fields quoted when they hold the delimiter, a quote or a
// line break, quotes doubled, records ended by CRLF. The reader is a small state machine that goes on
// after a bad record, so a check can list every refused line with its number. No widgets here.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

// A file refused as a whole; the text is the user's.
class ECsvError : public std::runtime_error
{
public:
    explicit ECsvError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

namespace Csv
{

// One record: fields, or a reason why it could not be read. `riga` is the line it starts on, from 1.
struct TRecord {
    qsizetype riga = 0;
    QStringList campi;
    QString errore;
};

// Longest record the reader takes: a longer one refuses the whole text (ECsvError).
inline constexpr qsizetype MaxRecord = 1 << 20;

// The record's fields joined by the delimiter, each quoted when it must be, ended by CRLF.
QString Riga(const QStringList& campi, QChar delimitatore);

class TLettore
{
public:
    TLettore(const QString& testo, QChar delimitatore);
    // The next record; false at the end of the text. A blank line is a record of one empty field.
    bool Prossimo(TRecord& record);

private:
    QString m_testo;
    QChar m_delimitatore;
    qsizetype m_pos = 0;
    qsizetype m_riga = 1;
};

// Text of a file's bytes: UTF-8 (its byte-order mark dropped), else Windows-1252. Raises ECsvError for
// an empty file, a binary one (a zero byte or other control characters) and one that is neither.
QString DecodificaTesto(const QByteArray& bytes);

} // namespace Csv
