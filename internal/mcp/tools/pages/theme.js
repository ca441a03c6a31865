  // The theme: the stored choice, else the system's preference, followed
  // live while nothing is stored. Pages redraw on "themechange".
  var theme = (function () {
    var media = window.matchMedia("(prefers-color-scheme: dark)");
    function stored() {
      try {
        var t = window.localStorage.getItem("theme");
        return t === "dark" || t === "light" ? t : null;
      } catch (e) {
        return null;
      }
    }
    function current() {
      return stored() || (media.matches ? "dark" : "light");
    }
    function apply(name) {
      document.documentElement.setAttribute("data-theme", name);
      document.querySelectorAll("[data-theme-choice]").forEach(function (b) {
        b.setAttribute("aria-pressed", b.getAttribute("data-theme-choice") === name ? "true" : "false");
      });
      window.dispatchEvent(new CustomEvent("themechange", { detail: name }));
    }
    document.querySelectorAll("[data-theme-choice]").forEach(function (b) {
      b.addEventListener("click", function () {
        var name = b.getAttribute("data-theme-choice");
        try {
          window.localStorage.setItem("theme", name);
        } catch (e) {
          // Without storage the choice lasts as long as the page.
        }
        apply(name);
      });
    });
    media.addEventListener("change", function () {
      if (!stored()) apply(current());
    });
    apply(current());
    return { current: current };
  })();
