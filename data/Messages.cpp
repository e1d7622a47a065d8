#include "data/Messages.h"

#include <QLoggingCategory>
#include <QtGlobal>
#include <cstdio>
#include <exception>

namespace
{

Q_LOGGING_CATEGORY(lcMessages, "sormelin.messages", QtWarningMsg)

void StderrSink(TMsgKind, const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n'))));
}

TAnswer StderrQuestionSink(const QString& text)
{
    StderrSink(TMsgKind::Question, text);
    return TAnswer::Cancel;
}

TMessageSink& Sink()
{
    static TMessageSink sink = StderrSink;
    return sink;
}

TQuestionSink& QuestionSink()
{
    static TQuestionSink sink = StderrQuestionSink;
    return sink;
}

void Send(TMsgKind kind, const QString& text)
{
    qCInfo(lcMessages).noquote() << text;
    Sink()(kind, text);
}

} // namespace

TMessageSink SetMessageSink(TMessageSink sink)
{
    TMessageSink previous = std::move(Sink());
    Sink() = sink ? std::move(sink) : TMessageSink(StderrSink);
    return previous;
}

TQuestionSink SetQuestionSink(TQuestionSink sink)
{
    TQuestionSink previous = std::move(QuestionSink());
    QuestionSink() = sink ? std::move(sink) : TQuestionSink(StderrQuestionSink);
    return previous;
}

void ShowMessage(const QString& text)
{
    Send(TMsgKind::Info, text);
}

TAnswer AskQuestion(const QString& text)
{
    qCInfo(lcMessages).noquote() << text;
    return QuestionSink()(text);
}

QString ErrorText(const QString& text)
{
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void HandleError(const QString& text)
{
    Send(TMsgKind::Error, ErrorText(text));
}

bool Guard(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        HandleError(QString::fromUtf8(e.what()));
    } catch (...) {
        HandleError(QStringLiteral("Unknown error"));
    }
    return false;
}
