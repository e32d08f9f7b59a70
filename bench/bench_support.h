#pragma once

#include <functional>

#include <QString>

namespace bench {

// Prints "name: value unit (target: value unit)" on stdout, the line scripts/bench collects.
void report(const QString& name, double value, const QString& unit, double target);

// Median wall time of `runs` calls, in milliseconds.
double medianMs(int runs, const std::function<void()>& work);

// Resident set size of this process, in megabytes.
double rssMb();

} // namespace bench
