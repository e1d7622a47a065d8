#pragma once

// Shared test fixtures: a message recorder and redirected per-user folders.

#include "data/Messages.h"

#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <exception>
#include <functional>

// The whole file, or nothing when it cannot be read.
inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text of the error the action raises; empty when it raises none.
inline QString ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Records every message, error and question instead of showing it, for the lifetime of the object.
// Questions are answered from the answers queued with Answer(), then with "Annulla".
class TMessageRecorder
{
public:
    struct TEntry {
        TMsgKind kind;
        QString text;
    };

    TMessageRecorder()
    {
        m_previous = SetMessageSink([this](TMsgKind kind, const QString& text) {
            m_entries.push_back({kind, text});
        });
        m_previousQuestion = SetQuestionSink([this](const QString& text) {
            m_entries.push_back({TMsgKind::Question, text});
            return m_answers.isEmpty() ? TAnswer::Cancel : m_answers.takeFirst();
        });
    }
    ~TMessageRecorder()
    {
        SetMessageSink(m_previous);
        SetQuestionSink(m_previousQuestion);
    }
    TMessageRecorder(const TMessageRecorder&) = delete;
    TMessageRecorder& operator=(const TMessageRecorder&) = delete;

    const QList<TEntry>& Entries() const { return m_entries; }
    QStringList Texts() const
    {
        QStringList texts;
        for (const TEntry& e : m_entries)
            texts << e.text;
        return texts;
    }
    QStringList Errors() const { return TextsOf(TMsgKind::Error); }
    QStringList Questions() const { return TextsOf(TMsgKind::Question); }
    void Answer(TAnswer answer) { m_answers.append(answer); }
    void Clear() { m_entries.clear(); }

private:
    QStringList TextsOf(TMsgKind kind) const
    {
        QStringList texts;
        for (const TEntry& e : m_entries)
            if (e.kind == kind)
                texts << e.text;
        return texts;
    }

    TMessageSink m_previous;
    TQuestionSink m_previousQuestion;
    QList<TEntry> m_entries;
    QList<TAnswer> m_answers;
};

// Points HOME and the XDG folders at a fresh temporary folder, so no test reads or writes the real
// user's settings or diary; restores them when it goes.
class TTempHome
{
public:
    TTempHome()
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            m_saved.append({name, qgetenv(name)});
        qputenv("HOME", m_dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CACHE_HOME", (m_dir.path() + QStringLiteral("/cache")).toUtf8());
    }
    ~TTempHome()
    {
        for (const auto& [name, value] : m_saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    TTempHome(const TTempHome&) = delete;
    TTempHome& operator=(const TTempHome&) = delete;

    QString Path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QList<std::pair<const char*, QByteArray>> m_saved;
};
