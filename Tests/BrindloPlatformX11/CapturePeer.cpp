// Another X client for the capture tests, so the clipboard owner and the windows live in a
// process of their own.
//
//   CapturePeer own [--log FILE] [--silent | --hang-on-data | --quit] TARGET=VALUE...
//       Takes the CLIPBOARD selection offering the targets in order (VALUE is the text itself,
//       or @PATH for a file's bytes), prints "ready" and serves requests, logging each one to
//       FILE ("targets", or "data TARGET"). --silent never answers any request; --hang-on-data
//       answers the target list but never the data; --quit quits at once, handing the clipboard
//       to the clipboard manager on the way out as Qt does.
//   CapturePeer links TEXT URL...
//       Copies the URLs with QMimeData::setUrls and TEXT with setText, as Qt and KDE
//       applications publish a copied link, prints "ready" and serves requests.
//   CapturePeer window TITLE
//       Shows a window and prints "ready WINDOW-ID".
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

class LoggingMimeData final : public QMimeData {
public:
    LoggingMimeData(QString logPath, bool hangOnData)
        : logPath(std::move(logPath)), hangOnData(hangOnData) {}

    void offer(const QString& target, const QByteArray& bytes) {
        targets.append(target);
        values.append(bytes);
    }

    QStringList formats() const override {
        log("targets");
        return targets;
    }
    bool hasFormat(const QString& mimeType) const override { return targets.contains(mimeType); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType) const override {
        log("data " + mimeType.toUtf8());
        if (hangOnData) {
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
        const qsizetype index = targets.indexOf(mimeType);
        return index < 0 ? QVariant() : QVariant(values.at(index));
    }

private:
    void log(const QByteArray& line) const {
        if (logPath.isEmpty()) {
            return;
        }
        QFile file(logPath);
        if (file.open(QIODevice::Append)) {
            file.write(line + '\n');
        }
    }

    QString logPath;
    bool hangOnData;
    QStringList targets;
    QList<QByteArray> values;
};

int own(const QStringList& arguments) {
    QString logPath;
    bool silent = false;
    bool hangOnData = false;
    bool quit = false;
    QList<std::pair<QString, QByteArray>> offered;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--log") && i + 1 < arguments.size()) {
            logPath = arguments.at(++i);
        } else if (argument == QLatin1String("--silent")) {
            silent = true;
        } else if (argument == QLatin1String("--quit")) {
            quit = true;
        } else if (argument == QLatin1String("--hang-on-data")) {
            hangOnData = true;
        } else if (const qsizetype equals = argument.indexOf(u'='); equals > 0) {
            const QString value = argument.mid(equals + 1);
            QByteArray bytes = value.toUtf8();
            if (value.startsWith(u'@')) {
                QFile file(value.mid(1));
                if (!file.open(QIODevice::ReadOnly)) {
                    std::fprintf(stderr, "cannot read %s\n", qPrintable(value.mid(1)));
                    return 2;
                }
                bytes = file.readAll();
            }
            offered.append({argument.left(equals), bytes});
        }
    }
    auto* data = new LoggingMimeData(logPath, hangOnData);
    for (const auto& [target, bytes] : std::as_const(offered)) {
        data->offer(target, bytes);
    }
    // Qt confirms the new owner with the server before setMimeData returns.
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    std::printf("ready\n");
    std::fflush(stdout);
    if (silent) {
        // The event loop never runs, so no request is ever answered.
        std::this_thread::sleep_for(std::chrono::hours(1));
        return 0;
    }
    if (quit) {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return QApplication::exec();
}

int links(const QStringList& arguments) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& argument : arguments.mid(1)) {
        urls.append(QUrl(argument));
    }
    data->setUrls(urls);
    data->setText(arguments.at(0));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    std::printf("ready\n");
    std::fflush(stdout);
    return QApplication::exec();
}

int window(const QString& title) {
    QWidget widget;
    widget.setWindowTitle(title);
    widget.resize(320, 200);
    widget.show();
    std::printf("ready %llu\n", static_cast<unsigned long long>(widget.winId()));
    std::fflush(stdout);
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.value(0) == QLatin1String("own")) {
        return own(arguments.mid(1));
    }
    if (arguments.value(0) == QLatin1String("links") && arguments.size() >= 3) {
        return links(arguments.mid(1));
    }
    if (arguments.value(0) == QLatin1String("window") && arguments.size() == 2) {
        return window(arguments.at(1));
    }
    std::fprintf(stderr, "usage: CapturePeer own [--log FILE] [--silent | --hang-on-data] "
                         "TARGET=VALUE... | CapturePeer links TEXT URL... | "
                         "CapturePeer window TITLE\n");
    return 2;
}
