#include "data/F_DB.h"

#include <QIconEngine>

#include <optional>

TFDB* FDB = nullptr;

const QString TablePassword = QStringLiteral("EE58BB31FF47");

namespace
{

// A drawing read on its first use. Qt reads an SVG icon through when the icon is made; most toolbar
// images belong to the diary, which start-up only creates, so they wait until a window sizes or paints
// them.
class TImmagineDifferita final : public QIconEngine
{
public:
    explicit TImmagineDifferita(QString file) : m_file(std::move(file)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icona().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icona().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icona().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icona().availableSizes(mode, state);
    }
    bool isNull() override { return Icona().isNull(); }
    QIconEngine* clone() const override { return new TImmagineDifferita(m_file); }

private:
    const QIcon& Icona()
    {
        if (!m_icona)
            m_icona = QIcon(m_file);
        return *m_icona;
    }

    QString m_file;
    std::optional<QIcon> m_icona;
};

// The ten toolbar images, index 0 to 9.
QList<QIcon> ToolbarImages()
{
    QList<QIcon> images;
    for (int i = 0; i < 10; ++i)
        images.append(QIcon(new TImmagineDifferita(QStringLiteral(":/images/toolbar/%1.svg").arg(i))));
    return images;
}

template <typename T> T* Named(T* component, const QString& name)
{
    component->setObjectName(name);
    return component;
}

} // namespace

TFDB::TFDB(QObject* parent) : QObject(parent)
{
    Session1 = Named(new TSession(this), QStringLiteral("Session1"));
    QGEN = Named(new TQuery(Session1, this), QStringLiteral("QGEN"));
    DS_QGEN = Named(new TDataSource(QGEN, this), QStringLiteral("DS_QGEN"));
    T_Nortav = Named(new TTable(Session1, this), QStringLiteral("T_Nortav"));
    DS_Nortav = Named(new TDataSource(T_Nortav, this), QStringLiteral("DS_Nortav"));
    ImageList2BIG = ToolbarImages();
    Session1->SetActive(true);
}
