/*
 * Shared benchmark helpers: steady-clock timing, medians over repeated runs, the printed report
 * line, resident memory read from /proc, and a generated RTF document to use as paste input.
 */
#include "bench_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QFile>

namespace bench {

static QString number(double v)
{
    // Fewer decimals as the value grows: 1234.5 prints "1235", 12.345 prints "12.3", 1.2345 prints
    // "1.23".
    return v >= 100 ? QString::number(v, 'f', 0) : v >= 10 ? QString::number(v, 'f', 1) : QString::number(v, 'f', 2);
}

void report(const QString& name, double value, const QString& unit, double target)
{
    const QString line = name + QStringLiteral(": ") + number(value) + QLatin1Char(' ') + unit
                         + QStringLiteral(" (target: ") + number(target) + QLatin1Char(' ') + unit + QLatin1Char(')');
    std::printf("%s\n", qPrintable(line));
    // Flushed so each line appears at once, even when stdout is a pipe.
    std::fflush(stdout);
}

double msSince(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Sorted {3, 1, 2, 4} becomes {1, 2, 3, 4}, and index 2 gives 3.
    return values[values.size() / 2];
}

double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    times.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // Only work() is inside each timed span; each run is measured on its own.
        work();
        times.push_back(msSince(start));
    }
    return median(std::move(times));
}

double rssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

QByteArray formattedRtf(int paragraphs)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil Helvetica;}{\\f1\\fnil Times;}}\n";
    rtf.reserve(qsizetype(paragraphs) * 42 + 4096);
    for (int i = 0; i < paragraphs; ++i) {
        rtf += "\\pard{\\b No ";
        rtf += QByteArray::number(i);
        rtf += "} {\\i caf\\'e9} text\\par\n";
    }
    rtf += '}';
    return rtf;
}

} // namespace bench
