#pragma once

// Fixture of the data-exchange tests: a user's settings in a temporary home, a data root with the working
// year 2010 (its protected table empty), the program's objects, and days with every kind of column.

#include "TestSupport.h"

#include "app/Program.h"
#include "data/Archivio.h"
#include "data/F_Conf.h"
#include "data/F_DB.h"
#include "data/ScritturaArchivi.h"
#include "settings/Registro.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <iostream>

#include <memory>

class TAmbiente
{
public:
    // A child process of a test passes false: it works in its parent's home, settings and data root.
    explicit TAmbiente(bool nuovo = true)
    {
        if (!nuovo) {
            Program = std::make_unique<TProgram>();
            FDB->Session1->AddPassword(TablePassword);
            Root = Archivio::Leggi(QStringLiteral("PathDatiGen"));
            return;
        }
        Home = std::make_unique<TTempHome>();
        Root = Home->Path() + QStringLiteral("/dati/");
        QDir().mkpath(Root);
        ScriviReg(ChiaveReg, QStringLiteral("Conf"), QStringLiteral("OK"));
        ScriviReg(ChiaveReg, QStringLiteral("PathDatiGen"), Root);
        ScriviReg(ChiaveReg, QStringLiteral("AliasDB"), QStringLiteral("DNortav09"));
        ScriviReg(ChiaveReg, QStringLiteral("Anno"), QStringLiteral("2010"));
        ScriviReg(ChiaveReg, QStringLiteral("DBNortav"), QStringLiteral("Nortav.DB"));
        Program = std::make_unique<TProgram>();
        FDB->Session1->AddPassword(TablePassword);
        ScritturaArchivi::CreaArchivioAnno(2010);
        Archivio::PuntaAlias(ScritturaArchivi::CartellaAnno(2010));
        Archivio::Rilega();
    }
    ~TAmbiente() { Program.reset(); }
    TAmbiente(const TAmbiente&) = delete;
    TAmbiente& operator=(const TAmbiente&) = delete;

    std::unique_ptr<TTempHome> Home;
    QString Root;
    TMessageRecorder Messages;
    std::unique_ptr<TProgram> Program;
};

// Day n of a set that has every kind of column: a note with the delimiters, quotes, line breaks and
// accents, an empty note, a skipped check, ten checks, a value with many digits.
inline TGiornoDiario GiornoDiProva(QDate data, int n)
{
    TGiornoDiario giorno;
    giorno.data = data;
    const int checks = n % 11;
    for (int i = 0; i < checks; ++i) {
        if (i == 2 && n % 3 == 0)
            continue; // a check left out in the middle
        giorno.ore[i] = QTime(6 + i, (n * 7 + i) % 60, i == 1 ? 30 : 0);
        giorno.valori[i] = i == 3 ? 123.456789012345 : 80 + (n * 13 + i * 7) % 150 + 0.5 * (i % 2);
    }
    static const QString notes[] = {QString(), QStringLiteral("a; b, \"c\"\r\nriga due\nè già più"),
                                    QStringLiteral("dopo cena"), QStringLiteral(" spazi ")};
    giorno.note = notes[n % 4];
    return giorno;
}

inline std::vector<TGiornoDiario> GiorniDiProva(QDate from, int count)
{
    std::vector<TGiornoDiario> giorni;
    for (int n = 0; n < count; ++n)
        giorni.push_back(GiornoDiProva(from.addDays(n), n));
    return giorni;
}

inline QByteArray Hash(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

// This test program again in its child mode, with the arguments after "--child".
inline std::unique_ptr<QProcess> AvviaFiglio(const QStringList& args)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(QCoreApplication::applicationFilePath());
    process->setArguments(QStringList{QStringLiteral("--child")} + args);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start();
    return process;
}

// The main of a test whose child mode runs `figlio` in the parent's home.
template <typename TTest> int MainConFiglio(int argc, char** argv, int (*figlio)(const QStringList&))
{
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0) {
        try {
            return figlio(app.arguments().mid(2));
        } catch (const std::exception& error) {
            std::cout << "error: " << error.what() << std::endl;
            return 1;
        }
    }
    TTest test;
    return QTest::qExec(&test, argc, argv);
}
