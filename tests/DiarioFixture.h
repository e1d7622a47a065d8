#pragma once

// Year archives for tests: protected diary tables under a data root, filled through the engine.

#include "data/Engine.h"
#include "data/EngineStore.h"
#include "data/F_Conf.h"
#include "data/F_DB.h"
#include "data/Statement.h"

#include <QDir>
#include <QList>
#include <QTest>

#include <memory>

// One check: its time and its value; a null QTime or QVariant leaves the column empty.
struct TControllo {
    QTime ora;
    QVariant valore;
};

struct TRigaDiario {
    QDate data;
    QList<TControllo> controlli; // checks 01, 02, ... in order
    QString note;
};

// A day whose checks 01, 02, ... hold these values at 08:00, 09:00, ...
inline TRigaDiario Giorno(QDate data, const QList<QVariant>& valori, const QString& note = {})
{
    TRigaDiario riga{data, {}, note};
    for (int k = 0; k < valori.size(); ++k)
        riga.controlli.append({QTime(8 + k, 0), valori.at(k)});
    return riga;
}

class TArchiviDiario
{
public:
    explicit TArchiviDiario(QString radice, QString tabella = QStringLiteral("Nortav.DB"))
        : m_radice(std::move(radice)), m_tabella(std::move(tabella))
    {
        m_session.AddPassword(TablePassword);
    }

    QString Radice() const { return m_radice; }
    QString Percorso(const QString& anno) const { return m_radice + u'/' + anno + u'/' + m_tabella; }

    // Creates the year's protected table on first use and appends the rows in order.
    void Aggiungi(const QString& anno, const QList<TRigaDiario>& righe)
    {
        if (!QFileInfo::exists(Percorso(anno)))
            Crea(anno);
        TTable tabella(&m_session);
        tabella.setObjectName(QStringLiteral("T_Test"));
        tabella.SetDatabaseName(u"A" + anno);
        tabella.SetTableName(m_tabella);
        tabella.Open();
        for (const TRigaDiario& riga : righe)
            Scrivi(tabella, riga);
    }

private:
    void Crea(const QString& anno)
    {
        QVERIFY(QDir().mkpath(m_radice + u'/' + anno));
        const auto crea =
            std::get<TCreateTable>(ParseStatement(u"CREATE TABLE \"" + m_tabella + SchemaDiario));
        EngineStore::CreateTableFile(Percorso(anno), crea.columns);
        EngineStore::ProtectTableFile(Percorso(anno), TablePassword, {TablePassword});
        m_session.AddStandardAlias(u"A" + anno, m_radice + u'/' + anno + u'/', QStringLiteral("PARADOX"));
    }

    static void Scrivi(TTable& tabella, const TRigaDiario& riga)
    {
        tabella.Append();
        if (riga.data.isValid())
            tabella.FieldByName(QStringLiteral("Data")).SetValue(riga.data);
        for (int k = 0; k < riga.controlli.size(); ++k) {
            const QString numero = QStringLiteral("%1").arg(k + 1, 2, 10, QLatin1Char('0'));
            const TControllo& controllo = riga.controlli.at(k);
            if (controllo.ora.isValid())
                tabella.FieldByName(u"ORACont" + numero).SetValue(controllo.ora);
            if (!controllo.valore.isNull())
                tabella.FieldByName(u"Val" + numero).SetValue(controllo.valore);
        }
        if (!riga.note.isEmpty())
            tabella.FieldByName(QStringLiteral("Note")).SetValue(riga.note);
        tabella.Post();
    }

    QString m_radice;
    QString m_tabella;
    TSession m_session;
};
