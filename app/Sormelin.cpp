#include "app/MessageBox.h"
#include "app/Program.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The program reads no command line: the toolkit gets the program's name only, so its own options
    // (-reverse, -style, -platform ...) change nothing.
    char name[] = "sormelin";
    char* programOnly[] = {argc > 0 && argv[0] ? argv[0] : name, nullptr};
    int programArgc = 1;
    QApplication app(programArgc, programOnly);
    PreparaApplicazione(app);
    return RunProgram([] { return std::make_unique<TProgram>(); });
}
