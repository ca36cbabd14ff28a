// What a program means to do with a customer database it opens.
#pragma once

namespace Store {

enum class Access {
    // Posting, or copying into: a database that cannot be written is not open, with that reason.
    ReadWrite,
    // Reading alone (an export, a copy's source, a view of the customers): a database on a
    // read-only mount, or a file the user may only read, opens as well.
    Read,
};

}  // namespace Store
