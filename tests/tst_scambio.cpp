// The four commands of the "Strumenti" menu end to end: their dialogs, the file chooser, the messages,
// and the round trips they promise.

#include "ExchangeSupport.h"

#include "app/F_Main.h"
#include "exchange/F_Conferma.h"
#include "exchange/F_EsportaCsv.h"
#include "exchange/Scambio.h"
#include "report/CampoData.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace ScritturaArchivi;

namespace
{

QAction* Comando(const QString& testo)
{
    for (QAction* menu : FMain->menuBar()->actions())
        if (menu->menu())
            for (QAction* action : menu->menu()->actions())
                if (action->text() == testo)
                    return action;
    return nullptr;
}

// Runs `agisci` on the next modal dialog once it shows; a dialog a failed check left open is closed.
void AllaProssimaFinestra(const std::function<void(QDialog*)>& agisci)
{
    QTimer::singleShot(0, [agisci] {
        auto* dialogo = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialogo);
        agisci(dialogo);
        if (QApplication::activeModalWidget() == dialogo)
            dialogo->reject();
    });
}

void Premi(QDialog* dialogo, const QString& pulsante)
{
    auto* button = dialogo->findChild<QPushButton*>(pulsante);
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    button->click();
}

} // namespace

class TstScambio : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void exportDialog_data();
    void exportDialog();
    void exportThenImportIntoEmptyRoot();
    void importRefusedOrCancelledWritesNothing_data();
    void importRefusedOrCancelledWritesNothing();
    void backupThenRestoreThroughMenu();

private:
    QString File(const QString& nome) const { return m_env->Home->Path() + u'/' + nome; }
    // The chooser answers with `risposta` and keeps what it was asked.
    void Scegli(const QString& risposta);

    std::unique_ptr<TAmbiente> m_env;
    Scambio::TSceltaFile m_previous;
    QStringList m_chiesto;
};

void TstScambio::init()
{
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    m_env = std::make_unique<TAmbiente>();
    m_chiesto.clear();
}

void TstScambio::cleanup()
{
    Scambio::ImpostaSceltaFile(m_previous);
    m_env.reset();
    QLocale::setDefault(QLocale::c());
}

void TstScambio::Scegli(const QString& risposta)
{
    m_previous = Scambio::ImpostaSceltaFile(
        [this, risposta](bool salva, const QString& titolo, const QString& proposta, const QString&) {
            m_chiesto << QStringLiteral("%1|%2|%3").arg(salva ? u"salva" : u"apri", titolo, proposta);
            return risposta;
        });
}

void TstScambio::exportDialog_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("formato");
    QTest::newRow("decimal comma: Excel")
        << QLocale(QLocale::Italian, QLocale::Italy) << QStringLiteral("FormatoExcel");
    QTest::newRow("decimal point: standard")
        << QLocale(QLocale::English, QLocale::UnitedStates) << QStringLiteral("FormatoStandard");
}

// Defaults, accessible names, the proposed file, the file and the message.
void TstScambio::exportDialog()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, formato);
    QLocale::setDefault(locale);
    AggiungiGiorni(GiorniDiProva(QDate(2010, 12, 30), 4));
    Scegli(File(QStringLiteral("uscita.csv")));
    AllaProssimaFinestra([&](QDialog* dialogo) {
        QCOMPARE(dialogo->findChild<TCampoData*>(QStringLiteral("Dal"))->date(), QDate(2010, 1, 1));
        QCOMPARE(dialogo->findChild<TCampoData*>(QStringLiteral("Al"))->date(), QDate(2010, 12, 31));
        QVERIFY(dialogo->findChild<QRadioButton*>(formato)->isChecked());
        QCOMPARE(dialogo->findChild<QLabel*>(QStringLiteral("LabelProtezione"))->text(),
                 QStringLiteral("Il file esportato non è protetto da password."));
        for (const char* nome : {"Dal", "Al", "FormatoExcel", "FormatoStandard", "BtnEsporta", "BtnAnnulla"})
            QVERIFY2(!dialogo->findChild<QWidget*>(QLatin1String(nome))->accessibleName().isEmpty(), nome);
        dialogo->findChild<TCampoData*>(QStringLiteral("Al"))->setDate(QDate(2011, 1, 1));
        Premi(dialogo, QStringLiteral("BtnEsporta"));
    });
    Comando(QStringLiteral("Esporta Dati (CSV)..."))->trigger();
    QCOMPARE(m_chiesto,
             QStringList{QStringLiteral("salva|Esporta Dati (CSV)|Sormelin_2010-01-01_2011-01-01.csv")});
    QCOMPARE(m_env->Messages.Texts(),
             QStringList{QStringLiteral("Esportati 3 giorni in %1").arg(File(QStringLiteral("uscita.csv")))});
    QFile file(File(QStringLiteral("uscita.csv")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray testo = file.readAll();
    QCOMPARE(testo.startsWith("\xEF\xBB\xBF"), formato == u"FormatoExcel");
    QCOMPARE(testo.count("\r\n2010-12-3"), 2);
    QCOMPARE(testo.count("\r\n2011-01-01"), 1);
}

// Days of two years with every kind of column go out through the export dialog and come into a fresh data
// root through the import: the same rows, every column, in each year's archive.
void TstScambio::exportThenImportIntoEmptyRoot()
{
    const std::vector<TGiornoDiario> giorni = GiorniDiProva(QDate(2010, 12, 1), 60);
    AggiungiGiorni(giorni);
    const QString uscita =
        QDir::tempPath() + QStringLiteral("/sormelin-scambio-%1.csv").arg(QCoreApplication::applicationPid());
    Scegli(uscita);
    AllaProssimaFinestra([](QDialog* dialogo) {
        dialogo->findChild<TCampoData*>(QStringLiteral("Al"))->setDate(QDate(2011, 12, 31));
        Premi(dialogo, QStringLiteral("BtnEsporta"));
    });
    Comando(QStringLiteral("Esporta Dati (CSV)..."))->trigger();

    m_env.reset();
    m_env = std::make_unique<TAmbiente>(); // an empty data root: only the working year's empty table
    Scegli(uscita);
    QString riepilogo;
    AllaProssimaFinestra([&](QDialog* dialogo) {
        riepilogo = dialogo->findChild<QPlainTextEdit*>(QStringLiteral("Dettaglio"))->toPlainText();
        QCOMPARE(dialogo->focusWidget(), dialogo->findChild<QPushButton*>(QStringLiteral("BtnConferma")));
        QTest::keyClick(dialogo->focusWidget(), Qt::Key_Return); // Enter confirms
    });
    Comando(QStringLiteral("Importa Dati (CSV)..."))->trigger();
    QFile::remove(uscita);
    QCOMPARE(riepilogo, QStringLiteral("Giorni da aggiungere: 60\nGiorni già presenti, saltati: 0\n"
                                       "Archivi da creare: 2011\nRighe rifiutate: 0"));
    QCOMPARE(m_env->Messages.Texts(), QStringList{QStringLiteral("Importati 60 giorni")});
    std::vector<TGiornoDiario> letti = LeggiGiorni(TabellaAnno(2010));
    for (const TGiornoDiario& g : LeggiGiorni(TabellaAnno(2011)))
        letti.push_back(g);
    QVERIFY(letti == giorni);
    QCOMPARE(Archivio::Leggi(QStringLiteral("Anno")), QStringLiteral("2010"));
}

void TstScambio::importRefusedOrCancelledWritesNothing_data()
{
    QTest::addColumn<QByteArray>("contenuto");
    QTest::addColumn<QString>("messaggio"); // empty: the dialog shows and is cancelled
    QTest::newRow("refused file")
        << QByteArray("Date,Glucose\n")
        << QStringLiteral("INTESTAZIONE NON RICONOSCIUTA: il file non è un'esportazione del diario "
                          "né un elenco di letture (data, ora, valore)");
    QTest::newRow("cancelled") << QByteArray("2012-05-01;07:00;100\n") << QString();
    QTest::newRow("only refused lines: Importa disabled")
        << QByteArray("2012-05-01;07:00;cento\n") << QString();
}

void TstScambio::importRefusedOrCancelledWritesNothing()
{
    QFETCH(QByteArray, contenuto);
    QFETCH(QString, messaggio);
    QFile file(File(QStringLiteral("entrata.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contenuto);
    file.close();
    const QByteArray prima = Hash(TabellaAnno(2010));
    Scegli(file.fileName());
    bool mostrato = false;
    if (messaggio.isEmpty())
        AllaProssimaFinestra([&](QDialog* dialogo) {
            mostrato = true;
            QCOMPARE(dialogo->findChild<QPushButton*>(QStringLiteral("BtnConferma"))->isEnabled(),
                     !contenuto.contains("cento"));
            QTest::keyClick(dialogo->focusWidget(), Qt::Key_Escape); // Escape cancels
        });
    Comando(QStringLiteral("Importa Dati (CSV)..."))->trigger();
    QCOMPARE(mostrato, messaggio.isEmpty());
    QCOMPARE(m_env->Messages.Errors(), messaggio.isEmpty() ? QStringList() : QStringList{messaggio});
    QCOMPARE(Hash(TabellaAnno(2010)), prima);
    QVERIFY(!QFileInfo::exists(CartellaAnno(2012)));
}

// The backup's message, then a restore that lists the years, puts the tables back and re-binds the diary
// table to the working year.
void TstScambio::backupThenRestoreThroughMenu()
{
    AggiungiGiorni(GiorniDiProva(QDate(2010, 3, 1), 10));
    const QString zip = File(QStringLiteral("copia.zip"));
    Scegli(zip);
    Comando(QStringLiteral("Backup Archivi..."))->trigger();
    QCOMPARE(m_chiesto.value(0), QStringLiteral("salva|Backup Archivi|Sormelin_backup_%1.zip")
                                     .arg(QDate::currentDate().toString(Qt::ISODate)));
    QCOMPARE(m_env->Messages.Texts(),
             QStringList{QStringLiteral("Backup completato: 1 archivi, %1")
                             .arg(QLocale().formattedDataSize(QFileInfo(zip).size()))});
    const QByteArray salvato = Hash(TabellaAnno(2010));

    AggiungiGiorni(GiorniDiProva(QDate(2010, 5, 1), 3));
    m_env->Messages.Clear();
    QString anni;
    AllaProssimaFinestra([&](QDialog* dialogo) {
        anni = dialogo->findChild<QPlainTextEdit*>(QStringLiteral("Dettaglio"))->toPlainText();
        Premi(dialogo, QStringLiteral("BtnConferma"));
    });
    Comando(QStringLiteral("Ripristina Backup..."))->trigger();
    QCOMPARE(anni, QStringLiteral("2010: 10 giorni, dal 01/03/2010 al 10/03/2010"));
    QCOMPARE(Hash(TabellaAnno(2010)), salvato);
    QCOMPARE(m_env->Messages.Texts().size(), 1);
    QVERIFY(m_env->Messages.Texts()[0].startsWith(
        QStringLiteral("Ripristino completato: 1 archivi\rLe cartelle sostituite sono in ")));
    FDB->T_Nortav->Open();
    int righe = 0;
    for (FDB->T_Nortav->First(); !FDB->T_Nortav->Eof(); FDB->T_Nortav->Next())
        ++righe;
    QCOMPARE(righe, 10);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstScambio test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scambio.moc"
