// Declarations compiled at test time so that the cross-check has real "_Z"
// names of many shapes: nested and local names, templates, operators,
// lambdas, standard-library types and the inline code they pull in.
// Not part of the test program; built into an object file and listed.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corpus {

// Each member declared here is defined outside the class, so none is inline and the object file
// carries its symbol even where nothing calls it. A function defined inside a class is emitted
// only where it is used.
struct Point {
    int x, y;
    Point();
    Point(int, int);
    Point(const Point&);
    Point(Point&&) noexcept;
    ~Point();
    Point& operator=(const Point&);
    Point& operator=(Point&&) noexcept;
    Point operator+(const Point&) const;
    Point operator-(const Point&) const;
    Point& operator+=(const Point&);
    bool operator==(const Point&) const;
    bool operator!=(const Point&) const;
    bool operator<(const Point&) const;
    int operator[](int) const;
    int operator()(int, int) const;
    // Unary minus has a code of its own, "ng", while the binary form above is "mi". Taking no
    // parameter, it ends in "Ev".
    Point operator-() const;
    bool operator!() const;
    Point& operator++();
    // Prefix and postfix increment share the code "pp"; only the dummy int tells the two symbols
    // apart, "ppEv" against "ppEi".
    Point operator++(int);
    operator bool() const;
    operator long() const;
    void* operator new(std::size_t);
    void operator delete(void*);
    void* operator new[](std::size_t);
    void operator delete[](void*);
    // Both overloads need their ref-qualifier: C++ does not let a ref-qualified member overload an
    // unqualified one with the same parameters. The qualifiers follow the N of the nested name, as
    // "NKR" here and "NO" for the next line.
    int get() const&;
    int get() &&;
    void set(int) volatile;
    static Point origin;
    static int count();
};

// The ABI gives a constructor separate names for building a complete object (C1) and a base
// subobject (C2), so one definition can put two symbols in the list.
Point::Point() : x(0), y(0) {}
Point::Point(int a, int b) : x(a), y(b) {}
Point::Point(const Point& o) : x(o.x), y(o.y) {}
Point::Point(Point&& o) noexcept : x(o.x), y(o.y) {}
Point::~Point() {}
Point& Point::operator=(const Point& o) {
    x = o.x;
    return *this;
}
Point& Point::operator=(Point&& o) noexcept {
    x = o.x;
    return *this;
}
Point Point::operator+(const Point& o) const { return Point(x + o.x, y + o.y); }
Point Point::operator-(const Point& o) const { return Point(x - o.x, y - o.y); }
Point& Point::operator+=(const Point& o) {
    x += o.x;
    return *this;
}
bool Point::operator==(const Point& o) const { return x == o.x; }
bool Point::operator!=(const Point& o) const { return x != o.x; }
bool Point::operator<(const Point& o) const { return x < o.x; }
int Point::operator[](int i) const { return i ? y : x; }
int Point::operator()(int a, int b) const { return a + b + x; }
Point Point::operator-() const { return Point(-x, -y); }
bool Point::operator!() const { return !x; }
Point& Point::operator++() {
    ++x;
    return *this;
}
Point Point::operator++(int) {
    Point p(*this);
    ++x;
    return p;
}
Point::operator bool() const { return x != 0; }
Point::operator long() const { return x; }
// The leading "::" is needed here and in the three functions below. Without it the lookup finds
// the member itself, and the call recurses without end.
void* Point::operator new(std::size_t n) { return ::operator new(n); }
void Point::operator delete(void* p) { ::operator delete(p); }
void* Point::operator new[](std::size_t n) { return ::operator new[](n); }
void Point::operator delete[](void* p) { ::operator delete[](p); }
int Point::get() const& { return x; }
int Point::get() && { return y; }
void Point::set(int v) volatile { x = v; }
Point Point::origin;
int Point::count() { return 1; }

// The destructor is the first virtual function that is neither pure nor inline, and it is defined
// in this source. The ABI therefore places the virtual table and typeinfo of Shape in this object,
// which adds "_ZTV", "_ZTI" and "_ZTS" names.
struct Shape {
    virtual ~Shape();
    virtual double area() const = 0;
    virtual void scale(double);
};
Shape::~Shape() {}
void Shape::scale(double) {}

struct Circle : Shape {
    double r = 1;
    double area() const override;
};
double Circle::area() const { return 3 * r * r; }

struct Left {
    virtual ~Left();
    virtual int l();
    int a = 0;
};
struct Right {
    virtual ~Right();
    virtual int r();
    int b = 0;
};
// Right cannot share offset 0 with Left, so calls through a Right pointer to r() or the destructor
// must first adjust "this". That produces "_ZTh" thunk names, which excluded() in the cross-check
// skips.
struct Both : Left, Right {
    ~Both() override;
    int r() override;
};
Left::~Left() {}
int Left::l() { return a; }
Right::~Right() {}
int Right::r() { return b; }
Both::~Both() {}
int Both::r() { return 2; }

namespace inner {
namespace deeper {
struct Node {
    struct Leaf {
        int v;
        int value() const;
    };
    enum Kind { one, two };
    // A scoped enumeration is encoded by its name alone, like the unscoped one above; neither
    // "class" nor the underlying short shows in a symbol.
    enum class Scoped : short { a, b };
    Leaf leaf;
    Kind kind() const;
    Scoped scoped(Scoped) const;
};
int Node::Leaf::value() const { return v; }
Node::Kind Node::kind() const { return one; }
Node::Scoped Node::scoped(Scoped s) const { return s; }
}  // namespace deeper
// The parameters share prefixes, so the symbol leans on back references:
// "_ZN6corpus5inner4walkEPNS0_6deeper4NodeERKS2_PNS2_4LeafE", where S0_ is corpus::inner and S2_
// is Node.
int walk(deeper::Node*, const deeper::Node&, deeper::Node::Leaf*);
int walk(deeper::Node*, const deeper::Node&, deeper::Node::Leaf*) { return 0; }
}  // namespace inner

namespace {
int hidden(int v) { return v * 2; }
struct Secret {
    int keep(int) const;
};
int Secret::keep(int v) const { return v + 1; }
}  // namespace
// hidden() and Secret have internal linkage, and a compiler may drop such functions when nothing
// uses them. This external function gives both a use; for v = 3 it returns 6 + 4 = 10.
int use_hidden(int v) {
    Secret s;
    return hidden(v) + s.keep(v);
}

// Plain functions over many parameter shapes.
void f_void() {}
void f_ints(int, unsigned, long, unsigned long, long long, unsigned long long) {}
void f_chars(char, signed char, unsigned char, wchar_t, char16_t, char32_t) {}
void f_small(short, unsigned short, bool, float, double, long double) {}
// A top-level const is not part of a function's type, so "int* const" is the same parameter type
// as the first "int*" and is encoded as a back reference to it.
void f_ptrs(int*, const int*, volatile int*, const volatile int*, int* const, int**) {}
void f_refs(int&, const int&, int&&, const char*&, Point&, const Point&) {}
// The references and the pointer keep the array bounds in the type ("RA3_i", "PA4_A5_i"). An array
// parameter taken by value would decay to a pointer and lose its first bound.
void f_arrays(int (&)[3], int (*)[4][5], const char (&)[7]) {}
// The last parameter points to a function that takes char and returns a pointer to a function from
// long to int. A function type puts its return type first, which gives "PFPFilEcE".
void f_funcs(void (*)(), int (*)(int, double), void (&)(int), int (*(*)(char))(long)) {}
void f_members(int Point::*, int (Point::*)(int, int) const, void (Point::*)(int) volatile) {}
void f_ellipsis(int, ...) {}
void f_nullptr(decltype(nullptr)) {}
void f_int128(__int128, unsigned __int128) {}
// Every repeat becomes a back reference: "NS_5PointES0_PS0_S1_PKS0_S3_". The const-qualified Point
// takes an entry too, S2_, which is why the last pointer is S3_.
void f_same(Point, Point, Point*, Point*, const Point*, const Point*) {}
void f_nested(inner::deeper::Node, inner::deeper::Node::Leaf, inner::deeper::Node::Kind) {}
void f_std(std::string, const std::string&, std::vector<int>, std::map<int, std::string>&) {}
void f_std2(std::unique_ptr<Point>, std::shared_ptr<Point>, std::pair<int, long>, std::tuple<int, char, double>) {}
void f_std3(std::function<int(int)>, std::set<Point>*, std::unordered_map<std::string, int>*) {}
// An ordinary function's return type is not in its symbol. Where std::string is libstdc++'s tagged
// cxx11 string, the function name itself therefore receives the tag, as "B5cxx11".
std::string f_tagged() { return "x"; }
std::string f_tagged2(int) { return "y"; }
int f_var_global = 3;
const char* f_text = "text";
thread_local int f_tls = 4;
int f_tls_use() { return f_tls; }

// Templates with non-dependent parameter lists (their names carry no
// template-parameter references) and with dependent ones.
template <class T>
int t_size(int n) {
    // T appears only in the body, so t_size<char> is "_ZN6corpus6t_sizeIcEEii" without any T_. A
    // template function's symbol includes its return type, hence the first of the two i's.
    return static_cast<int>(sizeof(T)) * n;
}
template <class T, class U>
long t_pair(long n) {
    return static_cast<long>(sizeof(T) + sizeof(U)) + n;
}
template <int N>
int t_value(int) {
    return N;
}
template <class T>
struct Box {
    T v;
    Box();
    explicit Box(int);
    ~Box();
    int size() const;
    // Explicitly instantiating Box does not instantiate this member template. Its symbols come
    // from the separate convert<char> and convert<Box<long>> instantiations further down.
    template <class U>
    int convert(int) const;
    struct Inner {
        int peek(int) const;
    };
    static int made;
};
template <class T>
Box<T>::Box() : v() {}
template <class T>
Box<T>::Box(int) : v() {}
template <class T>
Box<T>::~Box() {}
template <class T>
int Box<T>::size() const {
    return static_cast<int>(sizeof(T));
}
template <class T>
template <class U>
int Box<T>::convert(int) const {
    return static_cast<int>(sizeof(U));
}
template <class T>
int Box<T>::Inner::peek(int v) const {
    return v;
}
template <class T>
int Box<T>::made = 0;
// T is dependent here, so the signature is encoded as "T_S1_" rather than with the argument. Our
// decoder prints T1 for it, and the cross-check skips such names.
template <class T>
T t_identity(T v) {
    return v;
}
template <class T>
void t_swap(T& a, T& b) {
    T t = a;
    a = b;
    b = t;
}
// A pack is encoded between J and E, even when empty: t_count<> has the argument list "IJEE".
template <class... Ts>
int t_count(int) {
    return static_cast<int>(sizeof...(Ts));
}
template <template <class> class W>
int t_template_template(int) {
    return 1;
}
template <class T>
struct Wrap {
    int w(int) const { return 1; }
};

template int t_size<char>(int);
template int t_size<Point>(int);
template int t_size<std::string>(int);
template int t_size<std::vector<std::pair<int, Point>>>(int);
template int t_size<const char*>(int);
template int t_size<int (*)(double)>(int);
template int t_size<int Point::*>(int);
template long t_pair<int, char>(long);
template long t_pair<Box<int>, Box<Box<int>>>(long);
template long t_pair<std::map<int, int>, std::set<long>>(long);
template int t_value<7>(int);
// A negative literal is written with n instead of a minus sign, so the argument is "Lin3E".
template int t_value<-3>(int);
template struct Box<int>;
template struct Box<Point>;
template struct Box<std::string>;
template struct Box<Box<double>>;
template int Box<int>::convert<char>(int) const;
template int Box<Point>::convert<Box<long>>(int) const;
template int t_identity<int>(int);
template Point t_identity<Point>(Point);
template std::string t_identity<std::string>(std::string);
template void t_swap<int>(int&, int&);
template void t_swap<Point>(Point&, Point&);
template int t_count<>(int);
template int t_count<int, char, Point>(int);
template int t_template_template<Wrap>(int);
template int t_template_template<Box>(int);
template struct Wrap<int>;

// Local names, discriminators and closures.
int local_statics(int v) {
    static int counter = 0;
    // Point's constructor is not constexpr and its destructor is not trivial, so this static is
    // set up on the first call and needs a guard variable, named "_ZGVZ..." after the variable.
    static Point where;
    struct Local {
        int twice(int a) const { return 2 * a; }
    };
    Local l;
    {
        static int inner_counter = 1;
        counter += inner_counter;
    }
    {
        // The second static of the same name in one function gets the discriminator "_0", which
        // our decoder prints as "(instance 2)".
        static int inner_counter = 2;
        counter += inner_counter;
    }
    // The statics persist between calls. With v = 5 the first call returns 10 + 3 + 0 = 13 and the
    // second 10 + 6 + 0 = 16.
    return l.twice(v) + counter + where.x;
}
int lambdas(int v) {
    auto a = [](int x) { return x + 1; };
    auto b = [v](int x, double y) { return x * v + static_cast<int>(y); };
    auto c = [&]() { return v; };
    auto d = []() -> Point { return Point(); };
    // This closure and a have the same parameter list, as have c and d. The ABI tells such
    // closures apart by number, since neither captures nor return type are in the name.
    std::function<int(int)> e = [](int x) { return x * 3; };
    return a(v) + b(v, 1.0) + c() + d().x + e(v);
}
struct Holder {
    int run(int v) const {
        auto inside = [this](int x) { return x + seed; };
        return inside(v);
    }
    int seed = 5;
};
int use_holder(int v) { return Holder().run(v); }
// A default argument is evaluated at each call that omits it, so call_default() is where this
// closure runs; it returns 4.
int default_args(int v = [] { return 4; }()) { return v; }
int call_default() { return default_args(); }

// Standard containers and algorithms: their inline code is emitted here.
int use_std(int n) {
    std::vector<int> v(n, 1);
    v.push_back(2);
    std::vector<Point> pts;
    pts.emplace_back(1, 2);
    std::vector<std::string> words;
    words.push_back("a");
    std::map<int, std::string> m;
    m[1] = "one";
    std::map<std::string, std::vector<int>> mv;
    mv["x"].push_back(1);
    // The set orders by Point::operator<, which compares x alone, so two points with equal x count
    // as duplicates.
    std::set<Point> sp;
    sp.insert(Point(1, 1));
    std::unordered_map<std::string, int> um;
    um["k"] = 1;
    auto up = std::make_unique<Point>(1, 2);
    auto sh = std::make_shared<Point>(3, 4);
    std::function<int(int)> fn = [](int x) { return x; };
    std::tuple<int, char, double> t(1, 'c', 2.0);
    std::pair<std::string, Point> pr("p", Point());
    return static_cast<int>(v.size() + pts.size() + words.size() + m.size() + mv.size() + sp.size() + um.size()) +
           up->x + sh->y + fn(1) + std::get<0>(t) + pr.second.x;
}

}  // namespace corpus

// Unscoped names and operators at global scope.
struct Global {
    int g;
};
Global operator*(const Global& a, const Global& b) { return Global{a.g * b.g}; }
bool operator<(const Global& a, const Global& b) { return a.g < b.g; }
Global& operator<<(Global& a, int v) {
    a.g <<= v;
    return a;
}
int global_function(Global*, Global&, const Global**) { return 0; }
namespace std_like {
template <class T>
struct allocator_user {
    int use(int) const { return 0; }
};
}  // namespace std_like
// Only the real namespace std is abbreviated: the class is spelled "8std_like14allocator_user",
// while its argument std::allocator<char> shrinks to "SaIcE".
template struct std_like::allocator_user<std::allocator<char>>;
