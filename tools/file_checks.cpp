/*
 * Checks whether a path can be written and watches a running module's file requests for folders
 * that do not exist and images the host cannot find. whyNotWritable stats the path itself and,
 * when it is absent, judges its parent folder instead. FileWatch keeps two counters, so each look
 * only examines entries added since the previous look. Callers are expected to call look
 * repeatedly while the module works and read failed() at the end. tell prints each distinct
 * message once to standard error and marks the watch failed.
 */
#include "file_checks.h"

#include "processing_host.h"
#include "ui_host.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace qwtool
{
namespace
{
std::string folderOf(const std::string& path)
{
    // A bare name such as "out.wav" has an empty parent, so "." (the working folder) is checked
    // instead; "dir/out.wav" gives "dir".
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// Why `folder` cannot hold new files; empty when it can.
std::string whyNoFolder(const std::string& folder)
{
    struct stat st;
    // Only a missing entry gets the plain "does not exist" wording; any other stat failure reports
    // the system's reason.
    if (::stat(folder.c_str(), &st) != 0)
        return errno == ENOENT ? "folder '" + folder + "' does not exist"
                               : "folder '" + folder + "': " + std::strerror(errno);
    // A path that exists but is a regular file cannot hold new files.
    if (!S_ISDIR(st.st_mode))
        return "'" + folder + "' is not a folder";
    return {};
}

std::string withoutExtension(const std::string& name)
{
    // A dot before the last slash belongs to a folder name: "v1.2/knob" is returned whole,
    // "img/knob.bmp" becomes "img/knob".
    const auto dot = name.rfind('.');
    const auto slash = name.rfind('/');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? name : name.substr(0, dot);
}
} // namespace

std::string whyNotWritable(const std::string& path)
{
    struct stat st;
    // For an existing path, a folder is refused and otherwise write permission alone decides.
    if (::stat(path.c_str(), &st) == 0)
    {
        if (S_ISDIR(st.st_mode))
            return "'" + path + "' is a folder";
        return ::access(path.c_str(), W_OK) == 0 ? std::string() : std::strerror(errno);
    }
    // The path does not exist, so creating it needs the folder to exist and to allow both writing
    // and searching (W_OK | X_OK).
    const std::string folder = folderOf(path);
    if (std::string why = whyNoFolder(folder); !why.empty())
        return why;
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? std::string()
                                                      : "folder '" + folder + "': " + std::strerror(errno);
}

void FileWatch::tell(const std::string& what)
{
    // A message already told is dropped, so looking again at the same module does not repeat it.
    if (!told_.insert(what).second)
        return;
    // Standard output is flushed first so earlier output lines appear before this message when
    // both share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "qwhost: %s: %s\n", module_.c_str(), what.c_str());
    failed_ = true;
}

void FileWatch::lookAtNames(const std::vector<std::pair<std::string, std::string>>& resolved)
{
    // names_ survives between calls, so entries already checked are skipped; this relies on
    // `resolved` only ever growing.
    for (; names_ < resolved.size(); ++names_)
    {
        const auto& [name, path] = resolved[names_];
        if (name.empty())
            continue; // the resource folder itself
        if (const std::string why = whyNoFolder(folderOf(path)); !why.empty())
            tell("file '" + name + "' ('" + path + "'): " + why + ", so nothing can be saved or read there");
    }
}

void FileWatch::look(const qwhost::Processor& p)
{
    lookAtNames(p.resolvedFiles);
}

void FileWatch::look(const qwhost::GuiModule& m)
{
    lookAtNames(m.resolvedFiles);
    // Images the module asked for; the mask a bitmap may have beside it is optional.
    const auto& asked = m.registeredResources;
    for (; resources_ < asked.size(); ++resources_)
    {
        const auto& [name, type] = asked[resources_];
        // Only image requests are checked, and only those the host could not find (an empty
        // findResource result).
        if (type != "Image" || name.empty() || !m.host().findResource(name, type).empty())
            continue;
        bool mask = false;
        // A missing image is forgiven when it is the mask of another asked image: asking for
        // "knob.png" and "knob_mask.bmp" makes the second optional. The address test keeps an
        // entry from matching itself.
        for (const auto& [other, otherType] : asked)
            mask = mask || (otherType == "Image" && &other != &name && withoutExtension(other) + "_mask.bmp" == name);
        if (!mask)
            tell("image '" + name + "' not found (no file '" + m.host().resolve(name) + "')");
    }
}
} // namespace qwtool
