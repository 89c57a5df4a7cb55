#include <QtTest>

#include "mainwindow/stored_text.h"

namespace tarnwick {

// A text kept aside comes back exactly, every UTF-16 unit of it, whether its temporary file could
// be written or not.
class StoredTextTest : public QObject {
    Q_OBJECT

  private slots:
    void comesBackExactly_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("temporaryFolder");
        QTest::addColumn<bool>("inMemory");
        // Line breaks as the editor holds them, and halves of a pair that no UTF-8 would keep.
        const QString odd = u"a\u2029b\u2028c\r\n"_qs + QChar(0xD800) + u"d"_qs + QChar(0xDC00);
        const QString large = odd.repeated((qsizetype{2} << 20) / odd.size());
        const QByteArray missing("/nonexistent/tarnwick-stored");
        QTest::newRow("empty") << QString() << QByteArray() << false;
        QTest::newRow("small") << odd << QByteArray() << false;
        QTest::newRow("large, in a temporary file") << large << QByteArray() << false;
        QTest::newRow("small, no temporary folder") << odd << missing << false;
        QTest::newRow("large, no temporary folder: in memory") << large << missing << true;
    }
    void comesBackExactly() {
        QFETCH(QString, text);
        QFETCH(QByteArray, temporaryFolder);
        QFETCH(bool, inMemory);
        const QByteArray oldFolder = qgetenv("TMPDIR");
        const auto restoreFolder = qScopeGuard([&] { qputenv("TMPDIR", oldFolder); });
        if (!temporaryFolder.isEmpty()) {
            qputenv("TMPDIR", temporaryFolder);
        }
        StoredText stored(text);
        QCOMPARE(stored.InMemory(), inMemory);
        QCOMPARE(stored.Size(), text.size());
        // Moved, as an undo step moves it between the texts it swaps.
        const StoredText moved = std::move(stored);
        const std::optional<QString> back = moved.Text();
        QVERIFY(back.has_value());
        QVERIFY(*back == text);
    }
};

}  // namespace tarnwick

QTEST_GUILESS_MAIN(tarnwick::StoredTextTest)
#include "stored_text_test.moc"
