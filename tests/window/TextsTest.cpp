/*
 * Checks the texts the user sees around errors: the wording of the error box, the application
 * title and what runHandler() shows when a handler throws. The first two are plain text functions
 * tested with tables of input and expected output. The handler tests open real message boxes, so
 * each creates a MessageBoxCatcher first, which closes the box and keeps its contents for the
 * checks.
 */
#include "window/ApplicationTitle.h"
#include "window/ErrorBox.h"
#include "FormUnderTest.h"
#include "HandlerBarrier.h"
#include "MessageBoxCatcher.h"
#include "TemporaryWorkingDirectory.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <stdexcept>

class TextsTest : public QObject {
    Q_OBJECT

  private slots:
    // The stop is added when the last character has a higher code than the full stop, 0x2E. A
    // slash, 0x2F, gets one; a hyphen, 0x2D, an exclamation mark and a space do not. Empty text
    // stays empty.
    void errorBoxAddsAFullStop_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Read beyond end of file"
                                << "Read beyond end of file.";
        QTest::newRow("digit") << "I/O error 5"
                               << "I/O error 5.";
        QTest::newRow("slash sorts after the stop") << "a/"
                                                    << "a/.";
        QTest::newRow("umlaut") << "Schließen"
                                << "Schließen.";
        QTest::newRow("full stop already") << "Done."
                                           << "Done.";
        QTest::newRow("exclamation sorts before") << "Kein Bier mehr da!"
                                                  << "Kein Bier mehr da!";
        QTest::newRow("hyphen sorts before") << "a-"
                                             << "a-";
        QTest::newRow("space sorts before") << "a "
                                            << "a ";
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorBoxAddsAFullStop() {
        QFETCH(QString, error);
        QFETCH(QString, shown);
        QCOMPARE(errorBoxText(error), shown);
    }

    // The title is the file name up to its first dot, with the first character kept and the rest
    // in lower case. Dots in directory names do not count: "/a.b/Project1.tar.gz" gives
    // "Project1". A name that starts with a dot leaves nothing.
    void applicationTitleFromProgramFile_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("installed program") << "/usr/bin/flaschomat"
                                           << "flaschomat";
        QTest::newRow("capitals after the first") << "/opt/FLASCHOMAT.exe"
                                                  << "Flaschomat";
        QTest::newRow("up to the first dot") << "/a.b/Project1.tar.gz"
                                             << "Project1";
        QTest::newRow("umlaut lower-cased") << "/x/ÄRGER"
                                            << "Ärger";
        QTest::newRow("first character kept") << "bIER"
                                              << "bier";
        QTest::newRow("starts with a dot") << "/x/.hidden"
                                           << "";
    }
    void applicationTitleFromProgramFile() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(applicationTitleFor(path), title);
    }

    void runningTitleComesFromThisProgram() {
        // The expected title is the name of this test's executable, so renaming the build target
        // changes it.
        QCOMPARE(applicationTitle(), QStringLiteral("window_texts_test"));
    }

    void handlerErrorEndsInTheErrorBox_data() {
        QTest::addColumn<std::function<void()>>("handler");
        QTest::addColumn<QString>("shown");
        QTest::newRow("std::exception")
            << std::function<void()>([] { throw std::runtime_error("File access denied"); })
            << "File access denied.";
        // Nothing may cross Qt's frames, whatever a handler throws.
        QTest::newRow("not a std::exception")
            << std::function<void()>([] { throw 42; }) << "Unknown error.";
    }
    void handlerErrorEndsInTheErrorBox() {
        QFETCH(std::function<void()>, handler);
        QFETCH(QString, shown);
        // Must exist before the handler runs, as the modal box holds up runHandler() until its
        // button is pressed.
        MessageBoxCatcher catcher;
        // False tells the caller that the handler threw; the exception itself does not get out.
        QVERIFY(!runHandler(nullptr, handler));
        QCOMPARE(catcher.boxes().size(), 1);
        QCOMPARE(catcher.boxes()[0].text, shown);
        QCOMPARE(catcher.boxes()[0].icon, QMessageBox::Critical);
        QCOMPARE(catcher.boxes()[0].title, applicationTitle());
    }

    void handlerWithoutErrorShowsNothing() {
        MessageBoxCatcher catcher;
        // Counts the calls, so that a handler skipped or run twice fails the test even though no
        // box appears.
        int runs = 0;
        QVERIFY(runHandler(nullptr, [&] { ++runs; }));
        QCOMPARE(runs, 1);
        QCoreApplication::processEvents();
        QVERIFY(catcher.boxes().isEmpty());
    }
};

// Supplies the QApplication that the message boxes and the catcher's timer need.
QTEST_MAIN(TextsTest)
#include "TextsTest.moc"
