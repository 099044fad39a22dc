// The findings' names in the words of a front end's language, and the lists they go into.
#include "odslift/Finding.h"
#include "odslift/Types.h"

#include <cstdio>

namespace odslift {

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& n : names) {
        // The separator depends on the text so far, not on the position: {"A", "B"} gives "A, B",
        // while an empty first name leaves no comma before the second.
        if (!text.empty())
            text += ", ";
        text += n;
    }
    return text;
}

// `count` is the full number and `names` may hold only the first of them: three names with a count
// of 5 end in ", …", with a count of 3 they stand alone. The size is cast to int to keep the
// comparison signed.
std::string Listed(const std::vector<std::string>& names, int count) {
    return Joined(names) + (count > static_cast<int>(names.size()) ? ", …" : "");
}

// Gives the names in the objects' order, ready for Joined or Listed. Nothing is put between noun
// and name here, so the words in `w` must bring their own trailing blank. The switch has no
// default: a type without a case would drop its object silently.
std::vector<std::string> ObjectNames(const std::vector<NamedObject>& objects,
                                     const ObjectWords& w) {
    std::vector<std::string> names;
    for (const auto& o : objects) {
        switch (o.type) {
        case NamedObject::Type::Procedure:
            names.push_back(w.procedure + o.name);
            break;
        case NamedObject::Type::Trigger:
            names.push_back(w.trigger + o.name);
            break;
        case NamedObject::Type::Function:
            names.push_back(w.function + o.name);
            break;
        case NamedObject::Type::Index:
            names.push_back(o.name + " (" + w.table + o.table + ")");
            break;
        case NamedObject::Type::Table:
            names.push_back(w.table + o.name);
            break;
        case NamedObject::Type::Column:
            names.push_back(w.column + o.name + " (" + w.table + o.table + ")");
            break;
        // For a parameter `table` holds the procedure's name, hence the procedure noun in the
        // brackets.
        case NamedObject::Type::Parameter:
            names.push_back(w.parameter + o.name + " (" + w.procedure + o.table + ")");
            break;
        case NamedObject::Type::View:
            names.push_back(w.view + o.name);
            break;
        case NamedObject::Type::Package:
            names.push_back(w.package + o.name);
            break;
        case NamedObject::Type::Generator:
            names.push_back(w.generator + o.name);
            break;
        case NamedObject::Type::Exception:
            names.push_back(w.exception + o.name);
            break;
        case NamedObject::Type::Domain:
            names.push_back(w.domain + o.name);
            break;
        case NamedObject::Type::Constraint:
            names.push_back(w.constraint + o.name + " (" + w.table + o.table + ")");
            break;
        case NamedObject::Type::Role:
            names.push_back(w.role + o.name);
            break;
        case NamedObject::Type::Grant:
            names.push_back(w.grant + o.name);
            break;
        // The noun stands alone; `name` is not used.
        case NamedObject::Type::Database:
            names.push_back(w.database);
            break;
        case NamedObject::Type::Collation:
            names.push_back(w.collation + o.name);
            break;
        }
    }
    return names;
}

// Counts 1024 * 1024 bytes to the MB: 1572864 gives "1.5 MB", and 50000 rounds down to "0.0 MB".
// Even the largest long long needs only 18 characters, so the buffer never cuts the text. The
// decimal sign follows the C locale.
std::string Megabytes(long long bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

} // namespace odslift
