#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include <QByteArray>
#include <QString>

namespace bench {

// Prints "name: value unit (target: value unit)" on stdout, the line scripts/bench collects.
void report(const QString& name, double value, const QString& unit, double target);

// Milliseconds from `start` to `end`.
double msSince(std::chrono::steady_clock::time_point start,
               std::chrono::steady_clock::time_point end = std::chrono::steady_clock::now());

// The middle value (the upper one of an even count); `values` must not be empty.
double median(std::vector<double> values);

// Median wall time of `runs` calls, in milliseconds.
double medianMs(int runs, const std::function<void()>& work);

// Resident set size of this process, in megabytes.
double rssMb();

// An RTF document of `paragraphs` short formatted paragraphs ("No 7 café text", bold and
// italic runs): 200,000 of them make about 8 MB.
QByteArray formattedRtf(int paragraphs);

} // namespace bench
