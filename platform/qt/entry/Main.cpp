// The program's entry point on Linux: the Qt application object, then the framework's start-up.
#include "framework/App.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    return AfxWinMain(argc, argv);
}
