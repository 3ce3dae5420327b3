// The InkML writer as it was before to-inkml streamed: the whole document's
// items made into a pugixml tree, then saved. The tests hold the streaming
// writer (inkml_write.cpp) to its bytes and report.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <pugixml.hpp>

#include "base/util.h"
#include "inkml/inkml.h"
#include "inkml_tree_writer.h"

namespace ot::inkml::reference {

namespace {

using pugi::xml_node;

// The shortest decimal that reads back as the same double, whatever the locale is. It needs at
// most 24 characters, so the buffer cannot run out.
std::string num(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// v with d decimals, trailing zeros left out.
std::string_view fixed(double v, int d, char (&buf)[64]) {
    // The view returned points into the caller's buf, so it holds only until that buffer is
    // written again.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d);
    char* e = r.ptr;
    // With no decimals there is no point to stop the loop, and the zeros are digits: 100 would
    // turn into 1. With decimals, 1.500 becomes 1.5, and 2.000 becomes "2." and then 2.
    if (d > 0) {
        while (e[-1] == '0') --e;
        if (e[-1] == '.') --e;
    }
    // A small negative value can round to nothing: -0.04 with one decimal is "-0.0", cut to "-0"
    // above, and is given back as plain 0.
    if (e - buf == 2 && buf[0] == '-' && buf[1] == '0') return std::string_view(buf + 1, 1);
    return std::string_view(buf, size_t(e - buf));
}

double parsed(std::string_view t) {
    double v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

// The code a value of a coordinate channel reads back as (as the reader computes it).
double codeOf(double v, double t, double step) { return std::round((v - t) / step); }

// The pressure code a value of the F channel (declared 0 to 1) reads back as.
int pressureCode(double v) {
    // Narrowed to float first, since the limits and the product are float. The upper limit keeps
    // 1.0 from giving 256, which is no byte value; 0.5 gives 128.
    float f = float(v);
    return f >= 0.996f ? 255 : f <= 0 ? 0 : int(f * 256.0f);
}

bool isStroke(const Item& it) {
    return it.kind == IK::Track || it.kind == IK::Points || it.kind == IK::Outline;
}
bool isText(const Item& it) { return it.kind == IK::Bytes && it.asText && it.pad == 0; }

// The document's transform when it is the coordinate map of an InkML file.
bool docMap(const Item& ink, CoordMap& m) {
    // Each refusal below leaves m as it was, so the caller keeps its default map and the transform
    // is written like any other.
    if (ink.kind != IK::Container || ink.tag != kInkTag || ink.children.empty()) return false;
    const Item& x = ink.children[0];
    if (x.kind != IK::Transform) return false;
    float s = bitsFloat(x.xf[0]);
    // One scale for both axes and no skew. The skew terms are compared as bits, so a negative zero
    // there is refused too.
    if (x.xf[0] != x.xf[4] || x.xf[1] != 0 || x.xf[3] != 0 || !(s > 0) || !std::isfinite(s)) return false;
    int e;
    // frexp gives a fraction of exactly 0.5 only for powers of two. A scale of 2 is 0.5 times 2 to
    // the 2, so e is 2 and the exponent kept is 1.
    if (std::frexp(double(s), &e) != 0.5) return false;
    CoordMap c;
    c.exponent = e - 1;
    c.tx = bitsFloat(x.xf[2]);
    c.ty = bitsFloat(x.xf[5]);
    if (!std::isfinite(c.tx) || !std::isfinite(c.ty)) return false;
    // The map has to survive the trip through the file: from the lowest and highest value of codes
    // 0 to 65535, the same bounds that channel() declares, chooseCoordMap must arrive at this very
    // map again.
    double span = 65535 * c.step();
    CoordMap back;
    std::string err;
    if (!chooseCoordMap(c.tx, c.tx + span, c.ty, c.ty + span, back, err) || !(back == c)) return false;
    m = c;
    return true;
}

// What one pass over the strokes finds out before the channels are declared: track for strokes of
// kind Track, plain for the other two kinds. integral starts true and falls at the first
// coordinate that fails, so a document without strokes keeps it.
struct Stats {
    bool track = false, plain = false, integral = true;
    int depth = 0;  // of the containers
};

// Makes one document per object: the tree, the maps of ids and the pressure texts fill up and are
// not reset. run() settles the coordinate map, scans the strokes with it, declares the channels
// and then writes the items; brushes and contexts join the definitions when an item first needs
// them.
class Writer {
public:
    explicit Writer(Report& r) : report_(r) {}

    std::string run(const ItemDoc& items) {
        const std::vector<Item>* content = &items.body;
        size_t first = 0;
        if (items.body.size() == 1 && docMap(items.body[0], map_)) {
            content = &items.body[0].children;
            // The leading transform is now expressed by the channel bounds; writing it as a
            // context as well would apply it twice.
            first = 1;
        }
        Stats st;
        // Must follow docMap, as the test for whole numbers depends on the origin and step of the
        // map.
        scan(*content, first, st);
        // F is a regular channel only when all strokes are tracks. One stroke without pressure
        // makes it intermittent, so that its points may have two values.
        fRegular_ = st.track && !st.plain;
        integral_ = st.integral;
        // An estimate that spares the search in appendCoord its hopeless first tries. A step of
        // 1/1024 has a negative logarithm of about 3.01, which gives 2; a step of 1/16 gives 0,
        // and larger steps are held at 0.
        firstDigits_ = std::max(0, int(std::floor(-std::log10(map_.step()))) - 1);
        xml_node ink = doc_.append_child("ink");
        ink.append_attribute("xmlns") = "http://www.w3.org/2003/InkML";
        // Placed before the context and the traces. The handle is kept because brushes and
        // transforms are still added here while the traces are being written, which keeps them
        // ahead of the elements that refer to them.
        defs_ = ink.append_child("definitions");
        xml_node tf = defs_.append_child("traceFormat");
        tf.append_attribute("xml:id") = "format";
        channel(tf, "X", st.integral, map_.tx);
        channel(tf, "Y", st.integral, map_.ty);
        if (st.track) {
            xml_node parent = fRegular_ ? tf : tf.append_child("intermittentChannels");
            xml_node f = parent.append_child("channel");
            f.append_attribute("name") = "F";
            f.append_attribute("type") = "decimal";
            f.append_attribute("min") = "0";
            f.append_attribute("max") = "1";
        }
        xml_node cur = ink.append_child("context");
        cur.append_attribute("xml:id") = "ctx";
        cur.append_attribute("traceFormatRef") = "#format";
        list(*content, first, ink, "", "");
        struct W : pugi::xml_writer {
            std::string s;
            void write(const void* d, size_t n) override { s.append(static_cast<const char*>(d), n); }
        } w;
        // Indentation grows with the nesting: deep files get line breaks only.
        doc_.save(w, st.depth > 64 ? "" : "  ", pugi::format_default, pugi::encoding_utf8);
        // w.s is a member of a local object, so without the move the whole text would be copied.
        return std::move(w.s);
    }

private:
    Report& report_;
    pugi::xml_document doc_;
    // A handle into doc_ that owns nothing; it is good only as long as the document lives.
    xml_node defs_;
    CoordMap map_;
    bool fRegular_ = false;
    // Keyed by the two flag bits, the colour and the width, with 0 for a part whose flag is not
    // set, so that equal brushes share one definition.
    std::map<std::tuple<int, int32_t, uint16_t>, std::string> brushes_;
    // Keyed by the raw bits of the six values; transforms that differ only in the sign of a zero
    // get separate definitions.
    std::map<std::array<uint32_t, 6>, std::string> contexts_;
    // The text of the current trace, kept between traces to reuse its memory.
    std::string text_;

    bool integral_ = false;
    int firstDigits_ = 0;  // the fewest decimals worth trying

    // A stored coordinate counts sixteen codes to the unit: 3.5 is code 56, placed 56 steps above
    // the origin.
    double xValue(float p) const { return map_.tx + double(p) * 16.0 * map_.step(); }
    double yValue(float p) const { return map_.ty + double(p) * 16.0 * map_.step(); }

    // The shortest decimal that reads back as the same code and stays within
    // the channel's declared range (which gives the reader the same map).
    void appendCoord(std::string& s, float p, double t) const {
        double code = double(p) * 16.0, step = map_.step(), exact = t + code * step;
        double hi = t + 65535 * step;
        char buf[64];
        if (integral_) {  // every value was checked to read back as an integer
            s.append(fixed(std::round(exact), 0, buf));
            return;
        }
        // With origin 0, step 0.0625 and code 1, the exact value is 0.0625. "0" reads back as code
        // 0 and "0.1" as code 2, but "0.06" is 0.96 steps, which rounds to 1, so it is taken.
        for (int d = firstDigits_; d <= 20; ++d) {
            std::string_view c = fixed(exact, d, buf);
            double v = parsed(c);
            if (codeOf(v, t, step) == code && v >= t && v <= hi) {
                s.append(c);
                return;
            }
        }
        // Reached when no candidate matches, as for a coordinate that is no multiple of 1/16: its
        // code has a fraction, while codeOf gives whole numbers.
        s += num(exact);
    }

    // The shortest decimals of the 256 pressure steps, made once per file.
    std::array<std::string, 256> pressureText_;

    void appendPressure(std::string& s, float p) {
        int code = pressureCode(p);
        // The cached text may serve only a value that is exactly code/256. 1.0 has code 255 but is
        // not 255/256, so it is worked out by itself below.
        if (float(code) * 0.00390625f == p) {  // a stored value: one of the steps
            std::string& t = pressureText_[size_t(code)];
            // An empty string means not made yet; a finished one has at least one digit.
            if (t.empty()) shortestPressure(t, p);
            s += t;
            return;
        }
        shortestPressure(s, p);
    }

    static void shortestPressure(std::string& s, float p) {
        int code = pressureCode(p);
        char buf[64];
        // For 0.390625, code 100, "0.4" reads back as 102 and "0.39" as 99; "0.391" is the first
        // to give 100.
        for (int d = 0; d <= 9; ++d) {
            std::string_view c = fixed(p, d, buf);
            if (pressureCode(parsed(c)) == code) {
                s.append(c);
                return;
            }
        }
        s += num(p);
    }

    void scan(const std::vector<Item>& items, size_t first, Stats& st, int depth = 0) {
        st.depth = std::max(st.depth, depth);
        for (size_t k = first; k < items.size(); ++k) {
            const Item& it = items[k];
            if (it.kind == IK::Container) scan(it.children, 0, st, depth + 1);
            if (!isStroke(it)) continue;
            (it.kind == IK::Track ? st.track : st.plain) = true;
            double step = map_.step();
            // Stops at the first coordinate that fails, since one is enough to make both channels
            // decimal. A last value without a partner is not looked at.
            for (size_t i = 0; st.integral && i + 1 < it.points.size(); i += 2) {
                double x = xValue(it.points[i]), y = yValue(it.points[i + 1]);
                auto fits = [&](double v, double t, float p) {
                    double r = std::round(v);
                    // The rounded value must give the same code and stay inside the declared
                    // range. With origin 0 and step 0.0625, a coordinate of 0.5 is code 8, but its
                    // rounded value 1 reads back as 16 and fails.
                    return codeOf(r, t, step) == double(p) * 16.0 && r >= t && r <= t + 65535 * step;
                };
                st.integral = fits(x, map_.tx, it.points[i]) && fits(y, map_.ty, it.points[i + 1]);
            }
        }
    }

    void channel(xml_node tf, const char* name, bool integral, double lo) {
        xml_node c = tf.append_child("channel");
        c.append_attribute("name") = name;
        c.append_attribute("type") = integral ? "integer" : "decimal";
        c.append_attribute("min") = num(lo).c_str();
        // The same upper bound that appendCoord and scan() hold their values to; the three must
        // change together.
        c.append_attribute("max") = num(lo + 65535 * map_.step()).c_str();
    }

    std::string brushId(const Item& d) {
        // The masks drop the colour or width of a part that is not flagged, as a leftover value
        // there would split equal brushes.
        auto k =
            std::make_tuple(d.daFlags & 3, (d.daFlags & 1) ? d.daInt : 0, (d.daFlags & 2) ? d.daFixed : 0);
        auto it = brushes_.find(k);
        if (it != brushes_.end()) return it->second;
        // Numbered by the size of the map, which only grows, so each id is new.
        std::string id = strprintf("brush%zu", brushes_.size());
        xml_node b = defs_.append_child("brush");
        b.append_attribute("xml:id") = id.c_str();
        if (d.daFlags & 1) {
            // Unsigned, so that the shift brings in zeros and not the sign. 0x80FF0000 becomes
            // colour #FF0000 and transparency 128; a top byte of 0 writes no transparency.
            uint32_t v = uint32_t(d.daInt);
            xml_node p = b.append_child("brushProperty");
            p.append_attribute("name") = "color";
            p.append_attribute("value") = strprintf("#%06X", v & 0xffffffu).c_str();
            if (v >> 24) {
                xml_node t = b.append_child("brushProperty");
                t.append_attribute("name") = "transparency";
                t.append_attribute("value") = strprintf("%u", v >> 24).c_str();
            }
        }
        if (d.daFlags & 2) {
            xml_node p = b.append_child("brushProperty");
            p.append_attribute("name") = "width";
            // The width is stored in 256ths: 384 is written as 1.5.
            p.append_attribute("value") = num(d.daFixed / 256.0).c_str();
        }
        brushes_.emplace(k, id);
        return id;
    }

    std::string contextId(const Item& x) {
        auto it = contexts_.find(x.xf);
        if (it != contexts_.end()) return it->second;
        for (uint32_t b : x.xf)
            if (!std::isfinite(bitsFloat(b))) {
                // Returned before anything is added to the definitions or the map. The empty id
                // makes refs() leave the attribute out, and a later use of the same transform is
                // reported again.
                report_.lose("transform with a value that is not a finite number");
                return "";
            }
        std::string id = strprintf("transform%zu", contexts_.size());
        xml_node c = defs_.append_child("context");
        c.append_attribute("xml:id") = id.c_str();
        c.append_attribute("traceFormatRef") = "#format";
        xml_node m = c.append_child("canvasTransform").append_child("mapping");
        m.append_attribute("type") = "affine";
        std::string a;
        // Two rows of three values and the fixed last row of an affine matrix, in the form "2 0
        // 10, 0 2 5, 0 0 1".
        for (int k = 0; k < 6; ++k)
            a += floatText(bitsFloat(x.xf[k])) + (k == 2 ? ", " : k == 5 ? ", 0 0 1" : " ");
        m.append_child("affine").text().set(a.c_str());
        contexts_.emplace(x.xf, id);
        return id;
    }

    // The transform and draw attributes that hold for a scope: the first of each.
    void scopeOf(const std::vector<Item>& items, size_t first, std::string& ctx, std::string& brush) {
        // Flags of their own, because ctx and brush can arrive with inherited ids and an id can be
        // empty even after a transform was found.
        bool haveX = false, haveB = false;
        for (size_t k = first; k < items.size(); ++k) {
            const Item& it = items[k];
            if (it.kind == IK::Transform) {
                if (haveX) {
                    report_.lose("second transform in one container");
                    continue;
                }
                haveX = true;
                ctx = contextId(it);
            } else if (it.kind == IK::DrawAttr && !it.orphan) {
                if (haveB) {
                    report_.lose("second draw attributes in one container");
                    continue;
                }
                haveB = true;
                brush = brushId(it);
            }
        }
    }

    static void refs(xml_node el, const std::string& ctx, const std::string& brush) {
        if (!ctx.empty()) el.append_attribute("contextRef") = ("#" + ctx).c_str();
        if (!brush.empty()) el.append_attribute("brushRef") = ("#" + brush).c_str();
    }

    void trace(const Item& it, xml_node parent, const std::string& ctx, const std::string& brush) {
        xml_node t = parent.append_child("trace");
        refs(t, ctx, brush);
        std::string& s = text_;
        s.clear();
        size_t n = it.points.size() / 2;
        // Stays 0 for strokes that are not tracks, and then the points get no third value.
        size_t np = it.kind == IK::Track ? it.pressure.size() : 0;
        if (it.kind == IK::Track && np != n)
            report_.lose("track whose pressure count differs from its point count");
        if (it.kind == IK::Outline) report_.lose("outline verbs (the outline is written as a trace)");
        for (size_t i = 0; i < n; ++i) {
            if (i) s += ", ";
            appendCoord(s, it.points[2 * i], map_.tx);
            s += ' ';
            appendCoord(s, it.points[2 * i + 1], map_.ty);
            if (np) {
                s += ' ';
                // Too few pressures repeat the last one: three points with 0.5 and 1 get 0.5, 1
                // and 1. Surplus ones are left out.
                appendPressure(s, it.pressure[std::min(i, np - 1)]);
            }
        }
        t.text().set(s.c_str());
    }

    // Text that XML 1.0 can hold: controls other than tab and line feed are left out.
    std::string xmlText(const std::string& in) {
        std::string s;
        size_t dropped = 0;
        for (char c : in) {
            // Where char is signed, the bytes of multi-byte UTF-8 characters are negative and
            // would pass for controls without this cast.
            unsigned char u = static_cast<unsigned char>(c);
            if (u < 0x20 && c != '\t' && c != '\n') {
                ++dropped;
                continue;
            }
            s += c;
        }
        // U+FFFE and U+FFFF (EF BF BE, EF BF BF) are not XML characters either.
        for (size_t p; (p = s.find("\xEF\xBF\xBE")) != std::string::npos ||
                       (p = s.find("\xEF\xBF\xBF")) != std::string::npos;) {
            s.erase(p, 3);
            ++dropped;
        }
        if (dropped) report_.lose("characters of a text that XML cannot hold (left out)", dropped);
        return s;
    }

    // Takes at most one type and one text, in either order, and nothing else. Each refusal comes
    // before the element is appended, so container() can still write the children as a group.
    bool annotation(const Item& c, xml_node parent) {
        const Item* type = nullptr;
        const Item* text = nullptr;
        for (const Item& k : c.children) {
            if (k.kind == IK::Bytes && k.tag == kTypeTag && !type) {
                type = &k;
            } else if (isText(k) && !text) {
                text = &k;
            } else {
                return false;
            }
        }
        std::string t, why;
        if (type) {
            std::string s(type->bytes.begin(), type->bytes.end());
            std::vector<uint8_t> probe;
            // Only a check that the type is valid UTF-8; the converted bytes are not used.
            if (!utf8ToUtf16le(s, probe)) return false;
            t = xmlText(s);
        }
        xml_node a = parent.append_child("annotation");
        if (type) a.append_attribute("type") = t.c_str();
        if (text) {
            std::string s;
            utf16leToUtf8(text->bytes.data(), text->bytes.size(), s);
            a.text().set(xmlText(s).c_str());
        }
        return true;
    }

    bool annotationXml(const Item& c, xml_node parent) {
        if (c.children.size() != 1 || !isText(c.children[0])) return false;
        std::string s;
        if (!utf16leToUtf8(c.children[0].bytes.data(), c.children[0].bytes.size(), s)) return false;
        pugi::xml_document frag;
        if (!frag.load_buffer(s.data(), s.size(), pugi::parse_default | pugi::parse_fragment)) return false;
        xml_node e = frag.first_child();
        // Fragment parsing also accepts several roots or bare text, so a single element of the
        // right name is asked for here.
        if (!e || e.next_sibling() || std::string(e.name()) != "annotationXML") return false;
        parent.append_copy(e);
        return true;
    }

    // A container of one stroke with its own transform or draw attributes.
    bool singleTrace(const Item& c, xml_node parent) {
        const Item* stroke = nullptr;
        const Item* xf = nullptr;
        const Item* da = nullptr;
        // The transform and the attributes count only ahead of the stroke. Any other order, a
        // repeat or another kind of child refuses the container before a definition has been made.
        for (const Item& k : c.children) {
            if (isStroke(k) && !stroke) {
                stroke = &k;
            } else if (k.kind == IK::Transform && !xf && !stroke) {
                xf = &k;
            } else if (k.kind == IK::DrawAttr && !k.orphan && !da && !stroke) {
                da = &k;
            } else {
                return false;
            }
        }
        if (!stroke) return false;
        std::string ctx = xf ? contextId(*xf) : "";
        std::string brush = da ? brushId(*da) : "";
        trace(*stroke, parent, ctx, brush);
        return true;
    }

    void container(const Item& c, xml_node parent, const std::string& ctx, const std::string& brush) {
        if (c.tag == kAnnotationTag && annotation(c, parent)) return;
        if (c.tag == kAnnotationXmlTag && annotationXml(c, parent)) return;
        // Only without inherited references: the single trace would carry just its own, and those
        // of the top level would be lost.
        if (c.tag == kTraceTag && ctx.empty() && brush.empty() && singleTrace(c, parent)) return;
        xml_node g = parent.append_child("traceGroup");
        // Starts from the inherited ids; scopeOf replaces those for which the container has an
        // item of its own.
        std::string ownCtx = ctx, ownBrush = brush;
        scopeOf(c.children, 0, ownCtx, ownBrush);
        refs(g, ownCtx, ownBrush);
        list(c.children, 0, g, "", "");
    }

    void lost(const Item& it) {
        switch (it.kind) {
            case IK::Int:
                report_.lose(strprintf("integer record (tag %d)", it.tag));
                break;
            case IK::Float:
                report_.lose(strprintf("float record (tag %d)", it.tag));
                break;
            case IK::Rect:
                report_.lose(strprintf("rectangle (tag %d)", it.tag));
                break;
            case IK::Bytes:
                if (isImageTag(it.tag))
                    report_.lose("image source");
                else if (isTextTag(it.tag))
                    report_.lose("text source that is not UTF-16 text");
                else
                    report_.lose(strprintf("byte record (tag %d)", it.tag));
                break;
            default:
                break;
        }
    }

    // The items of one scope; ctx and brush are the top level's, given to each
    // trace and group there (inside a trace group its children inherit them).
    void list(const std::vector<Item>& items, size_t first, xml_node el, std::string ctx, std::string brush) {
        bool top = el == doc_.first_child();
        // Only at the top level, because container() has already done this for a group and a
        // second call would report its losses twice.
        if (top) scopeOf(items, first, ctx, brush);
        for (size_t k = first; k < items.size(); ++k) {
            const Item& it = items[k];
            if (isStroke(it)) {
                trace(it, el, top ? ctx : "", top ? brush : "");
            } else if (it.kind == IK::Container) {
                container(it, el, top ? ctx : "", top ? brush : "");
            } else if (isText(it)) {
                std::string s;
                if (utf16leToUtf8(it.bytes.data(), it.bytes.size(), s))
                    el.append_child("annotation").text().set(xmlText(s).c_str());
            } else if (it.kind != IK::Transform && it.kind != IK::DrawAttr) {
                lost(it);
            }
        }
    }
};

}  // namespace

// A new Writer for each call, so ids start at 0 and no definitions carry over.
std::string treeItemsToInkml(const ItemDoc& items, Report& report) {
    Writer w(report);
    return w.run(items);
}

}  // namespace ot::inkml::reference
