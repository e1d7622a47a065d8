#include "report/F_Riepilogo.h"

#include "app/Layout.h"
#include "data/Errors.h"
#include "data/F_Conf.h"
#include "data/LetturaArchivi.h"
#include "data/Messages.h"
#include "report/CampoData.h"
#include "settings/Registro.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

TFRiepilogo* FRiepilogo = nullptr;

namespace
{

constexpr int GiorniPredefiniti = 90;
const QString ObiettivoMin = QStringLiteral("ObiettivoMin");
const QString ObiettivoMax = QStringLiteral("ObiettivoMax");

QString Impostazione(const QString& nome)
{
    return TRegStore(ChiaveReg).Read(nome);
}

// A button that Enter in a field never presses.
QPushButton* Pulsante(const QString& testo, QWidget* parent)
{
    auto* pulsante = new QPushButton(testo, parent);
    pulsante->setAutoDefault(false);
    pulsante->setAccessibleName(QString(testo).remove(u'&'));
    return pulsante;
}

QLineEdit* CampoObiettivo(const QString& nome, QWidget* parent)
{
    auto* campo = new QLineEdit(parent);
    campo->setObjectName(nome);
    campo->setAccessibleName(nome);
    campo->setMaxLength(3);
    campo->setFixedWidth(48);
    return campo;
}

// A label for a field: Alt and its underlined letter move to the field.
QLabel* Etichetta(const QString& testo, QWidget* campo, QWidget* parent)
{
    auto* etichetta = new QLabel(testo, parent);
    etichetta->setBuddy(campo);
    return etichetta;
}

} // namespace

TFRiepilogo::TFRiepilogo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRiepilogo"));
    setWindowTitle(QStringLiteral("Riepilogo Glicemico"));
    setFont(DefaultFont());
    setSizeGripEnabled(true);
    ScegliFile = [this](const QString& proposto) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Salva PDF"), proposto,
                                            QStringLiteral("Documenti PDF (*.pdf)"));
    };
    auto* layout = new QVBoxLayout(this);
    CreaPeriodo();
    CreaObiettivo();
    Avvisi = new QLabel(this);
    Avvisi->setObjectName(QStringLiteral("Avvisi"));
    Avvisi->setWordWrap(true);
    Avvisi->setTextFormat(Qt::PlainText);
    layout->addWidget(Avvisi);
    CreaCifre();
    CreaMomenti();
    CreaPulsanti();
    FRiepilogo = this;
    Guard([this] {
        LeggiObiettivoSalvato();
        const QDate oggi = QDate::currentDate();
        ImpostaPeriodo(oggi.addDays(1 - GiorniPredefiniti), oggi);
    });
}

TFRiepilogo::~TFRiepilogo()
{
    if (FRiepilogo == this)
        FRiepilogo = nullptr;
}

void TFRiepilogo::CreaPeriodo()
{
    Dal = new TCampoData(QStringLiteral("Dal"), this);
    Al = new TCampoData(QStringLiteral("Al"), this);
    auto* riga = new QHBoxLayout;
    riga->addWidget(Etichetta(QStringLiteral("&Dal"), Dal, this));
    riga->addWidget(Dal);
    riga->addWidget(Etichetta(QStringLiteral("A&l"), Al, this));
    riga->addWidget(Al);
    riga->addSpacing(12);
    for (int giorni : {14, 30, 90}) {
        QPushButton* ultimi = Pulsante(QStringLiteral("Ultimi %1 giorni").arg(giorni), this);
        riga->addWidget(ultimi);
        connect(ultimi, &QPushButton::clicked, this, [this, giorni] { UltimiGiorniClick(giorni); });
    }
    QPushButton* anno = Pulsante(QStringLiteral("Anno di lavoro"), this);
    riga->addWidget(anno);
    riga->addStretch();
    static_cast<QVBoxLayout*>(layout())->addLayout(riga);
    connect(anno, &QPushButton::clicked, this, &TFRiepilogo::AnnoLavoroClick);
    for (TCampoData* campo : {Dal, Al}) {
        connect(campo, &QDateEdit::editingFinished, this, &TFRiepilogo::DalAlChange);
        // A day picked in the calendar ends the edit as well.
        connect(campo->calendarWidget(), &QCalendarWidget::clicked, this, &TFRiepilogo::DalAlChange,
                Qt::QueuedConnection);
    }
}

void TFRiepilogo::CreaObiettivo()
{
    ObiettivoDa = CampoObiettivo(QStringLiteral("Obiettivo da"), this);
    ObiettivoA = CampoObiettivo(QStringLiteral("a"), this);
    auto* riga = new QHBoxLayout;
    riga->addWidget(Etichetta(QStringLiteral("&Obiettivo da"), ObiettivoDa, this));
    riga->addWidget(ObiettivoDa);
    riga->addWidget(Etichetta(QStringLiteral("&a"), ObiettivoA, this));
    riga->addWidget(ObiettivoA);
    riga->addWidget(new QLabel(QStringLiteral("mg/dL"), this));
    riga->addStretch();
    static_cast<QVBoxLayout*>(layout())->addLayout(riga);
    for (QLineEdit* campo : {ObiettivoDa, ObiettivoA})
        connect(campo, &QLineEdit::editingFinished, this, &TFRiepilogo::ObiettivoChange);
}

void TFRiepilogo::CreaCifre()
{
    auto* riquadri = new QHBoxLayout;
    const TRiepilogo vuoto;
    auto* cifre = new QGroupBox(QStringLiteral("Cifre"), this);
    auto* formCifre = new QFormLayout(cifre);
    for (const TVoce& voce : VociCifre(vuoto)) {
        auto* valore = new QLabel(cifre);
        valore->setAccessibleName(voce.Etichetta);
        valore->setTextInteractionFlags(Qt::TextSelectableByMouse);
        formCifre->addRow(voce.Etichetta, valore);
        m_cifre << valore;
    }
    auto* fasce = new QGroupBox(QStringLiteral("Fasce"), this);
    auto* formFasce = new QFormLayout(fasce);
    for (const TVoce& voce : VociFasce(vuoto)) {
        auto* etichetta = new QLabel(voce.Etichetta, fasce);
        auto* valore = new QLabel(fasce);
        valore->setAccessibleName(voce.Etichetta);
        formFasce->addRow(etichetta, valore);
        m_fasce << etichetta;
        m_cifre << valore;
    }
    formFasce->addRow(new QLabel(QString::fromUtf16(NotaFasce), fasce));
    riquadri->addWidget(cifre, 1);
    riquadri->addWidget(fasce, 1);
    static_cast<QVBoxLayout*>(layout())->addLayout(riquadri);
}

void TFRiepilogo::CreaMomenti()
{
    const QStringList titoli = IntestazioneMomenti();
    Momenti = new QTableWidget(NumeroMomenti, int(titoli.size()), this);
    Momenti->setObjectName(QStringLiteral("Momenti"));
    Momenti->setAccessibleName(QStringLiteral("Misurazioni per momento"));
    Momenti->setHorizontalHeaderLabels(titoli);
    Momenti->verticalHeader()->hide();
    Momenti->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Momenti->setSelectionMode(QAbstractItemView::NoSelection);
    Momenti->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int r = 0; r < NumeroMomenti; ++r)
        for (int c = 0; c < titoli.size(); ++c) {
            auto* cella = new QTableWidgetItem;
            cella->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                           : Qt::AlignRight | Qt::AlignVCenter);
            Momenti->setItem(r, c, cella);
        }
    Momenti->setMinimumHeight(Momenti->horizontalHeader()->sizeHint().height() +
                              NumeroMomenti * Momenti->verticalHeader()->defaultSectionSize() + 4);
    static_cast<QVBoxLayout*>(layout())->addWidget(Momenti);
}

void TFRiepilogo::CreaPulsanti()
{
    GiorniVuoti = new QCheckBox(QStringLiteral("Includi i giorni senza misurazioni"), this);
    GiorniVuoti->setAccessibleName(GiorniVuoti->text());
    connect(GiorniVuoti, &QCheckBox::toggled, this, [this](bool si) { m_dati.GiorniSenzaMisurazioni = si; });
    auto* riga = new QHBoxLayout;
    riga->addWidget(GiorniVuoti);
    riga->addStretch();
    QPushButton* anteprima = Pulsante(QStringLiteral("Anteprima di stampa"), this);
    QPushButton* stampa = Pulsante(QStringLiteral("Stampa..."), this);
    QPushButton* pdf = Pulsante(QStringLiteral("Salva PDF..."), this);
    QPushButton* chiudi = Pulsante(QStringLiteral("Chiudi"), this);
    for (QPushButton* pulsante : {anteprima, stampa, pdf, chiudi})
        riga->addWidget(pulsante);
    static_cast<QVBoxLayout*>(layout())->addLayout(riga);
    connect(anteprima, &QPushButton::clicked, this, &TFRiepilogo::AnteprimaClick);
    connect(stampa, &QPushButton::clicked, this, &TFRiepilogo::StampaClick);
    connect(pdf, &QPushButton::clicked, this, &TFRiepilogo::SalvaPdfClick);
    connect(chiudi, &QPushButton::clicked, this, &QDialog::accept);
}

void TFRiepilogo::LeggiObiettivoSalvato()
{
    const QString minimo = Impostazione(ObiettivoMin);
    const QString massimo = Impostazione(ObiettivoMax);
    const TObiettivo predefinito;
    const std::optional<TObiettivo> salvato =
        LeggiObiettivo(minimo.isEmpty() ? QString::number(predefinito.Min) : minimo,
                       massimo.isEmpty() ? QString::number(predefinito.Max) : massimo);
    m_dati.Cifre.Obiettivo = salvato.value_or(predefinito);
    ImpostaTestoObiettivo();
    if (!salvato)
        ShowMessage(QStringLiteral("OBIETTIVO NON VALIDO"));
}

void TFRiepilogo::ImpostaTestoObiettivo()
{
    ObiettivoDa->setText(QString::number(m_dati.Cifre.Obiettivo.Min));
    ObiettivoA->setText(QString::number(m_dati.Cifre.Obiettivo.Max));
}

void TFRiepilogo::ImpostaPeriodo(QDate dal, QDate al)
{
    const QSignalBlocker bloccaDal(Dal);
    const QSignalBlocker bloccaAl(Al);
    Dal->setDate(dal);
    Al->setDate(al);
    Ricalcola();
}

void TFRiepilogo::DalAlChange()
{
    Guard([this] {
        if (Dal->date() != m_dati.Cifre.Dal || Al->date() != m_dati.Cifre.Al)
            Ricalcola();
    });
}

void TFRiepilogo::UltimiGiorniClick(int giorni)
{
    Guard([this, giorni] {
        const QDate oggi = QDate::currentDate();
        ImpostaPeriodo(oggi.addDays(1 - giorni), oggi);
    });
}

void TFRiepilogo::AnnoLavoroClick()
{
    Guard([this] {
        const QString anno = Impostazione(QStringLiteral("Anno"));
        static const QRegularExpression numero(QStringLiteral("^[0-9]{4}$"));
        if (const int a = anno.toInt(); numero.match(anno).hasMatch() && a > 0) {
            ImpostaPeriodo(QDate(a, 1, 1), QDate(a, 12, 31));
            return;
        }
        // Not a year number: the first to the last date of its table.
        const LetturaArchivi::TLettura tutto = m_archivi.Leggi(QDate(1, 1, 1), QDate(9999, 12, 31));
        QDate primo, ultimo;
        for (const LetturaArchivi::TRigaArchivio& riga : tutto.Righe) {
            if (riga.Archivio != anno)
                continue;
            primo = primo.isValid() ? std::min(primo, riga.Data()) : riga.Data();
            ultimo = ultimo.isValid() ? std::max(ultimo, riga.Data()) : riga.Data();
        }
        for (const LetturaArchivi::TArchivioIlleggibile& archivio : tutto.Illeggibili)
            if (archivio.Archivio == anno)
                throw std::runtime_error(ErrorBytes(TestoIlleggibile(archivio)));
        if (!primo.isValid())
            throw std::runtime_error(ErrorBytes(QStringLiteral("Archivio %1 senza date").arg(anno)));
        ImpostaPeriodo(primo, ultimo);
    });
}

void TFRiepilogo::ObiettivoChange()
{
    Guard([this] {
        const std::optional<TObiettivo> nuovo = LeggiObiettivo(ObiettivoDa->text(), ObiettivoA->text());
        if (!nuovo) {
            // The last good values go back before the message takes the focus away.
            ImpostaTestoObiettivo();
            ShowMessage(QStringLiteral("OBIETTIVO NON VALIDO"));
            return;
        }
        if (*nuovo == m_dati.Cifre.Obiettivo)
            return;
        ScriviReg(ChiaveReg, ObiettivoMin, QString::number(nuovo->Min));
        ScriviReg(ChiaveReg, ObiettivoMax, QString::number(nuovo->Max));
        m_dati.Cifre.Obiettivo = *nuovo;
        ImpostaTestoObiettivo();
        Ricalcola();
    });
}

void TFRiepilogo::Ricalcola()
{
    const QDate dal = Dal->date();
    const QDate al = Al->date();
    if (dal > al) {
        ShowMessage(QStringLiteral("PERIODO NON VALIDO"));
        return;
    }
    if (dal != m_lettoDal || al != m_lettoAl) {
        LetturaArchivi::TLettura lettura = m_archivi.Leggi(dal, al);
        m_dati.Righe = std::move(lettura.Righe);
        m_dati.Illeggibili = std::move(lettura.Illeggibili);
        m_lettoDal = dal;
        m_lettoAl = al;
    }
    m_dati.Cifre = CalcolaRiepilogo(m_dati.Righe, dal, al, m_dati.Cifre.Obiettivo);
    MostraCifre();
}

void TFRiepilogo::MostraCifre()
{
    QStringList avvisi;
    for (const LetturaArchivi::TArchivioIlleggibile& archivio : m_dati.Illeggibili)
        avvisi << TestoIlleggibile(archivio);
    if (m_dati.Cifre.Misurazioni() == 0)
        avvisi << QString::fromUtf16(NessunaMisurazione);
    Avvisi->setText(avvisi.join(u'\n'));
    Avvisi->setVisible(!avvisi.isEmpty());

    const QList<TVoce> voci = VociCifre(m_dati.Cifre) + VociFasce(m_dati.Cifre);
    for (int i = 0; i < voci.size(); ++i)
        m_cifre.at(i)->setText(voci.at(i).Valore);
    const QList<TVoce> fasce = VociFasce(m_dati.Cifre);
    for (int f = 0; f < fasce.size(); ++f) {
        m_fasce.at(f)->setText(fasce.at(f).Etichetta);
        m_cifre.at(int(m_cifre.size() - fasce.size()) + f)->setAccessibleName(fasce.at(f).Etichetta);
    }
    for (int m = 0; m < NumeroMomenti; ++m) {
        const QStringList celle = VociMomento(m_dati.Cifre, m);
        for (int c = 0; c < celle.size(); ++c)
            Momenti->item(m, c)->setText(celle.at(c));
    }
}

QString TFRiepilogo::NomePdf() const
{
    QString cartella = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QDir(cartella).exists())
        cartella = QDir::homePath();
    return cartella + QStringLiteral("/Riepilogo_%1_%2.pdf")
                          .arg(m_dati.Cifre.Dal.toString(Qt::ISODate), m_dati.Cifre.Al.toString(Qt::ISODate));
}

void TFRiepilogo::SalvaPdfClick()
{
    Guard([this] {
        const QString percorso = ScegliFile(NomePdf());
        if (percorso.isEmpty())
            return;
        m_dati.Creato = QDateTime::currentDateTime();
        SalvaPdf(m_dati, percorso);
    });
}

void TFRiepilogo::Stampa(QPrinter& printer)
{
    m_dati.Creato = QDateTime::currentDateTime();
    StampaRiepilogo(m_dati, printer);
}

void TFRiepilogo::AnteprimaClick()
{
    Guard([this] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(PaginaRiepilogo());
        QPrintPreviewDialog anteprima(&printer, this);
        anteprima.setWindowTitle(QStringLiteral("Anteprima di stampa"));
        connect(&anteprima, &QPrintPreviewDialog::paintRequested, this,
                [this](QPrinter* p) { Guard([this, p] { Stampa(*p); }); });
        anteprima.exec();
    });
}

void TFRiepilogo::StampaClick()
{
    Guard([this] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(PaginaRiepilogo());
        QPrintDialog dialogo(&printer, this);
        if (dialogo.exec() == QDialog::Accepted)
            Stampa(printer);
    });
}
