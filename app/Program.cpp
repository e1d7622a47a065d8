#include "app/Program.h"

#include "app/F_About.h"
#include "app/F_Main.h"
#include "app/MessageBox.h"
#include "archive/F_CambioAnno.h"
#include "archive/F_CreaArchivio.h"
#include "data/F_Conf.h"
#include "data/F_DB.h"
#include "data/Messages.h"
#include "diary/F_Agenda.h"
#include "exchange/F_ImportaArchivi.h"
#include "settings/ZepDll.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{

template <typename T> void Destroy(T*& object)
{
    delete object;
    object = nullptr;
}

// The lock that lets one copy of the program run per user: a file lock on "Sormelin.lock" beside the
// user's settings, which the system drops when the process ends, however it ends.
class TBloccoCopia
{
public:
    TBloccoCopia()
    {
        const QString impostazioni = TRegStore(ChiaveReg).FileName();
        if (impostazioni.isEmpty() || !QDir().mkpath(QFileInfo(impostazioni).path()))
            return;
        const QString percorso = QFileInfo(impostazioni).path() + QStringLiteral("/Sormelin.lock");
        m_file = ::open(QFile::encodeName(percorso).constData(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        m_altraCopia = m_file >= 0 && ::flock(m_file, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    }
    ~TBloccoCopia()
    {
        if (m_file >= 0)
            ::close(m_file);
    }
    TBloccoCopia(const TBloccoCopia&) = delete;
    TBloccoCopia& operator=(const TBloccoCopia&) = delete;

    // True when another copy of the same user holds the lock. A lock file that cannot be made (no
    // settings folder) holds back no copy: that one could not keep its settings either.
    bool AltraCopia() const { return m_altraCopia; }

private:
    int m_file = -1;
    bool m_altraCopia = false;
};

} // namespace

TProgram::TProgram()
{
    try {
        FMain = new TFMain;
        FConf = new TFConf;
        FDB = new TFDB;
        FAgenda = new TFAgenda;
        FF_About = new TFF_About;
        FCambioAnno = new TFCambioAnno(FMain);
        FCreaArchivio = new TFCreaArchivio(FMain);
    } catch (...) {
        DestroyAll();
        throw;
    }
}

TProgram::~TProgram()
{
    DestroyAll();
}

void TProgram::DestroyAll()
{
    Destroy(FImportaArchivi);
    Destroy(FCreaArchivio);
    Destroy(FCambioAnno);
    Destroy(FF_About);
    Destroy(FAgenda);
    Destroy(FDB);
    Destroy(FConf);
    Destroy(FMain);
}

int RunProgram(const TProgramFactory& create)
{
    const TBloccoCopia blocco;
    if (blocco.AltraCopia()) {
        ShowMessage(QStringLiteral("Sormelin è già in esecuzione."));
        return 0;
    }
    std::unique_ptr<TProgram> program;
    try {
        program = create();
    } catch (const std::exception& e) {
        MostraErroreApplicazione(QString::fromUtf8(e.what()));
        return 1;
    }
    FMain->show();
    return QApplication::exec();
}
