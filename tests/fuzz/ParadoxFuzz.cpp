// One fuzz input: a table file and, optionally, its memo file, read by the reader of the desktop engine's
// tables. Byte 0 says whether a memo file is there (bit 0); bytes 1 to 4 give the table's length
// (little-endian, cut to what is left); the table's bytes follow, then the memo file's.
// Only the reader's own error may come out; whatever it reads must hold together. Any breach aborts,
// which the fuzzer reports as a crash; an out-of-bounds read is the sanitizers' to catch.

#include "exchange/TabellaParadox.h"

#include <QDate>
#include <QTime>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

void Require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "paradox fuzz: %s\n", what);
    std::abort();
}

bool ValoreDelTipo(const QVariant& valore, Paradox::TTipo tipo)
{
    using Paradox::TTipo;
    switch (tipo) {
    case TTipo::Alfa:
    case TTipo::Memo:
        return valore.typeId() == QMetaType::QString;
    case TTipo::Breve:
    case TTipo::Lungo:
    case TTipo::Contatore:
        return valore.typeId() == QMetaType::LongLong;
    case TTipo::Valuta:
    case TTipo::Numero:
        return valore.typeId() == QMetaType::Double && std::isfinite(valore.toDouble());
    case TTipo::Logico:
        return valore.typeId() == QMetaType::Bool;
    case TTipo::Data:
        return valore.typeId() == QMetaType::QDate && valore.toDate().isValid();
    case TTipo::Ora:
        return valore.typeId() == QMetaType::QTime && valore.toTime().isValid();
    }
    return false;
}

void Controlla(const Paradox::TTabella& tabella)
{
    Require(!tabella.campi.empty() && tabella.campi.size() <= 255, "field count out of range");
    for (const auto& riga : tabella.righe) {
        Require(riga.size() == tabella.campi.size(), "row without one value per field");
        for (size_t c = 0; c < riga.size(); ++c)
            Require(riga[c].isNull() || ValoreDelTipo(riga[c], tabella.campi[c].tipo), "value unlike its field");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return 0;
    const bool conNote = data[0] & 1;
    const std::size_t resto = size - 5;
    const std::size_t lunghezza =
        (std::size_t(data[1]) | std::size_t(data[2]) << 8 | std::size_t(data[3]) << 16 | std::size_t(data[4]) << 24) %
        (resto + 1);
    const QByteArray tabella(reinterpret_cast<const char*>(data + 5), qsizetype(lunghezza));
    const QByteArray note(reinterpret_cast<const char*>(data + 5 + lunghezza), qsizetype(resto - lunghezza));
    try {
        Controlla(Paradox::LeggiTabella(tabella, conNote ? &note : nullptr));
    } catch (const Paradox::EFileParadox& e) {
        Require(!e.Messaggio().isEmpty(), "refused without a text");
    }
    return 0;
}
