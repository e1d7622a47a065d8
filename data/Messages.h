#pragma once

#include <QString>
#include <functional>

// The one way the program tells the user something or asks a question. The shell installs sinks that
// show modal message boxes; tests install ones that record and answer. Without a sink, messages go to
// stderr and questions are answered "Annulla", so nothing ever blocks or changes unasked. Every message
// and question also goes to the logging category "sormelin.messages" at info level (off by default).

enum class TMsgKind { Info, Error, Question };

// The answers of a question box: "Sì", "No", "Annulla".
enum class TAnswer { Yes, No, Cancel };

using TMessageSink = std::function<void(TMsgKind kind, const QString& text)>;
using TQuestionSink = std::function<TAnswer(const QString& text)>;

// Installs the sink and returns the previous one.
TMessageSink SetMessageSink(TMessageSink sink);
TQuestionSink SetQuestionSink(TQuestionSink sink);

// A plain message: application title as caption, one OK button. '\r' starts a new line.
void ShowMessage(const QString& text);

// A question: application title as caption, question icon, the buttons "Sì", "No" and "Annulla".
TAnswer AskQuestion(const QString& text);

// The default error handler: shows the error with an error icon after ErrorText().
void HandleError(const QString& text);

// The error's text with a period added when its last character sorts after the period.
QString ErrorText(const QString& text);

// Runs one handler: any error it raises ends it and goes to the default error handler, so no exception
// ever crosses the event loop. Returns false when the handler raised.
bool Guard(const std::function<void()>& handler);
