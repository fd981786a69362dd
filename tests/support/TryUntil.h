#pragma once

#include <QTest>

// QTRY_VERIFY and QTRY_COMPARE as the window tests use them, with the same waiting and the same
// failure messages. Qt 6.8's own macros narrow a 64-bit millisecond count to int inside the
// caller's code, which the tests' -Wconversion rejects; these wait through QTest::qWaitFor, which
// keeps processing events as the QTRY_ macros do, then check once more as QVERIFY and QCOMPARE.

inline constexpr int tryUntilDefaultMs = 5000;

#define TRY_VERIFY_WITHIN(expr, timeoutMs)                                                         \
    do {                                                                                           \
        static_cast<void>(QTest::qWaitFor([&] { return static_cast<bool>(expr); }, (timeoutMs)));  \
        QVERIFY(expr);                                                                             \
    } while (false)

#define TRY_VERIFY(expr) TRY_VERIFY_WITHIN(expr, tryUntilDefaultMs)

#define TRY_VERIFY2(expr, message)                                                                 \
    do {                                                                                           \
        static_cast<void>(                                                                         \
            QTest::qWaitFor([&] { return static_cast<bool>(expr); }, tryUntilDefaultMs));          \
        QVERIFY2(expr, message);                                                                   \
    } while (false)

#define TRY_COMPARE_WITHIN(actual, expected, timeoutMs)                                            \
    do {                                                                                           \
        static_cast<void>(QTest::qWaitFor(                                                         \
            [&] { return static_cast<bool>((actual) == (expected)); }, (timeoutMs)));              \
        QCOMPARE(actual, expected);                                                                \
    } while (false)

#define TRY_COMPARE(actual, expected) TRY_COMPARE_WITHIN(actual, expected, tryUntilDefaultMs)
