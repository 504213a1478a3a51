/*
 * Loads a block's deliverable: the file is the block name plus the build's suffix, looked up in a
 * given directory or in the default one, which is an installed toolbox folder when one exists and
 * the build's mex folder otherwise. load opens the library, resolves its mexFunction entry and
 * returns a Deliverable that owns the handle; the destructor closes it.
 */
#include "host/host.h"
#include "host/library.h"

namespace zevk::host {

#ifndef ZEVK_DEFAULT_MEX_DIR
#define ZEVK_DEFAULT_MEX_DIR "build/mex"
#endif

// The build's own suffix for its deliverables (cmake/Deliverables.cmake).
const char* Deliverable::suffix() { return ZEVK_MEX_SUFFIX; }

// An installed program finds the toolbox folder beside its bin folder
// (PREFIX/share/zevk/toolbox); one in the build tree, the build's mex folder.
std::filesystem::path Deliverable::defaultDirectory() {
    std::filesystem::path program = library::programPath();
    if (!program.empty()) {
        auto installed = program.parent_path().parent_path() / "share" / "zevk" / "toolbox";
        std::error_code error;
        // An error while checking counts as no such folder, so the build folder is used.
        if (std::filesystem::is_directory(installed, error)) return installed;
    }
    return ZEVK_DEFAULT_MEX_DIR;
}

std::unique_ptr<Deliverable> Deliverable::load(const std::filesystem::path& dir, const std::string& block,
                                               std::string* error) {
    // For block "gain" in dir this is dir/gain followed by the suffix.
    std::filesystem::path path = dir / (block + suffix());
    std::string why;
    void* handle = library::open(path, &why);
    if (!handle) {
        if (error) *error = "cannot load block " + block + " from " + path.string() + (why.empty() ? "" : ": " + why);
        return nullptr;
    }
    auto entry = reinterpret_cast<MexFunction>(library::symbol(handle, "mexFunction"));
    if (!entry) {
        if (error) *error = path.string() + " has no mexFunction";
        // Closed here because no Deliverable owns the handle yet.
        library::close(handle);
        return nullptr;
    }
    std::unique_ptr<Deliverable> d(new Deliverable);
    d->name_ = block;
    d->path_ = path;
    d->handle_ = handle;
    d->entry_ = entry;
    return d;
}

Deliverable::~Deliverable() {
    if (handle_) library::close(handle_);
}

}  // namespace zevk::host
