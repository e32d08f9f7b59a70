/*
 * Creates one offscreen QGuiApplication before fuzzing starts, and installs a handler that drops
 * Qt's messages except fatal ones, which are printed before aborting.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QGuiApplication>

namespace {

void quiet(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", message.toUtf8().constData());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    // Static because QGuiApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "tovra-fuzz";
    static char* argv[] = {name, nullptr};
    // Lives for the whole run; libFuzzer exits without returning here.
    new QGuiApplication(argc, argv);
    return 0;
}
