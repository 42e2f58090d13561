// Files on the command line and files a module names: why one cannot be
// written, and what a module asked the host for that is not there.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qwhost
{
class GuiModule;
class Processor;
} // namespace qwhost

namespace qwtool
{
// Why no file can be written at `path`, as far as can be told without writing
// it: the path is a folder, its folder does not exist or is no folder, or the
// system refuses (its reason). Empty when nothing stands in the way.
std::string whyNotWritable(const std::string& path);

// Watches one module's file work through what it asks of the host: a file
// name resolved into a folder that does not exist (nothing can be saved or
// read there), an image that is not found. Each case is told once on
// standard error as it is found; the command then ends with a failure.
class FileWatch
{
public:
    explicit FileWatch(std::string module) : module_(std::move(module)) {}

    // Looks at what the module asked for since the last look.
    void look(const qwhost::GuiModule& m);
    void look(const qwhost::Processor& p);
    bool failed() const { return failed_; }

private:
    void lookAtNames(const std::vector<std::pair<std::string, std::string>>& resolved);
    void tell(const std::string& what);

    std::string module_;
    size_t names_ = 0, resources_ = 0;
    std::set<std::string> told_;
    bool failed_ = false;
};
} // namespace qwtool
