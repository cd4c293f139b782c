#pragma once
// A storage that runs full: while a FullStorage is filled, every write of the simulated
// server's files fails as it does on a full disk (SQLITE_FULL), reads go on. It serves
// the databases opened while it lives (it is SQLite's default file layer meanwhile).
namespace simtest {

class FullStorage {
public:
    FullStorage();
    ~FullStorage();
    FullStorage(const FullStorage&) = delete;
    FullStorage& operator=(const FullStorage&) = delete;

    void fill(bool full);
};

}  // namespace simtest
