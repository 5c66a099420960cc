// The yardstick of the start-up benchmark: an empty main window with a document
// area, shown maximised, which prints the monotonic clock (ns) once its first
// expose has painted it, and ends at once.

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Lets the window's first expose paint the window, then prints the time.
class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Expose || !static_cast<QWindow*>(watched)->isExposed())
            return false;
        watched->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        std::_Exit(0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QMdiArea(&window));
    FirstPaint firstPaint;
    window.showMaximized();
    window.windowHandle()->installEventFilter(&firstPaint);
    return app.exec();
}
