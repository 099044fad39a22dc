// The findings' names in the words of a front end's language, and the lists they go into.
#include "odslift/Finding.h"
#include "odslift/Types.h"

#include <cstdio>

namespace odslift {
namespace {

std::string JoinedByCommas(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& n : names) {
        if (!text.empty())
            text += ", ";
        text += n;
    }
    return text;
}

} // namespace

std::string Listed(const std::vector<std::string>& names, int count) {
    return JoinedByCommas(names) + (count > static_cast<int>(names.size()) ? ", …" : "");
}

std::string Joined(const std::vector<std::string>& names) {
    return JoinedByCommas(names);
}

std::vector<std::string> ObjectNames(const std::vector<TNamedObject>& objects,
                                     const TObjectWords& w) {
    std::vector<std::string> names;
    for (const auto& o : objects) {
        switch (o.type) {
        case TNamedObject::Type::Procedure:
            names.push_back(w.procedure + o.name);
            break;
        case TNamedObject::Type::Trigger:
            names.push_back(w.trigger + o.name);
            break;
        case TNamedObject::Type::Function:
            names.push_back(w.function + o.name);
            break;
        case TNamedObject::Type::Index:
            names.push_back(o.name + " (" + w.table + o.table + ")");
            break;
        case TNamedObject::Type::Table:
            names.push_back(w.table + o.name);
            break;
        case TNamedObject::Type::Column:
            names.push_back(w.column + o.name + " (" + w.table + o.table + ")");
            break;
        case TNamedObject::Type::Parameter:
            names.push_back(w.parameter + o.name + " (" + w.procedure + o.table + ")");
            break;
        case TNamedObject::Type::View:
            names.push_back(w.view + o.name);
            break;
        case TNamedObject::Type::Package:
            names.push_back(w.package + o.name);
            break;
        case TNamedObject::Type::Generator:
            names.push_back(w.generator + o.name);
            break;
        case TNamedObject::Type::Exception:
            names.push_back(w.exception + o.name);
            break;
        case TNamedObject::Type::Domain:
            names.push_back(w.domain + o.name);
            break;
        case TNamedObject::Type::Constraint:
            names.push_back(w.constraint + o.name + " (" + w.table + o.table + ")");
            break;
        case TNamedObject::Type::Role:
            names.push_back(w.role + o.name);
            break;
        case TNamedObject::Type::Grant:
            names.push_back(w.grant + o.name);
            break;
        }
    }
    return names;
}

std::string Megabytes(long long bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

} // namespace odslift
