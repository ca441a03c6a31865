  // The details of a node: its class and the members of its own "data",
  // every value written as text.
  function fillDetails(container, node, extra) {
    container.replaceChildren();
    var list = document.createElement("dl");
    list.className = "grid grid-cols-[max-content_1fr] gap-x-4 gap-y-2 text-sm";
    function row(key, value) {
      var dt = document.createElement("dt");
      dt.className = "font-medium text-text-secondary";
      dt.textContent = key;
      var dd = document.createElement("dd");
      dd.className = "break-words min-w-0";
      if (value !== null && typeof value === "object") {
        var pre = document.createElement("pre");
        pre.className = "whitespace-pre-wrap break-words text-xs";
        pre.textContent = JSON.stringify(value, null, 2);
        dd.appendChild(pre);
      } else {
        dd.textContent = String(value);
      }
      list.appendChild(dt);
      list.appendChild(dd);
    }
    if (node["class"] !== undefined) row("class", node["class"]);
    (extra || []).forEach(function (e) {
      row(e[0], e[1]);
    });
    var data = node.data;
    var keys = data !== null && typeof data === "object" && !Array.isArray(data) ? Object.keys(data).sort() : [];
    keys.forEach(function (k) {
      row(k, data[k]);
    });
    if (data !== undefined && data !== null && (typeof data !== "object" || Array.isArray(data))) row("data", data);
    container.appendChild(list);
    if (keys.length === 0 && (data === undefined || data === null)) {
      var none = document.createElement("p");
      none.className = "mt-3 text-sm text-text-secondary";
      none.textContent = "No metadata available for this node.";
      container.appendChild(none);
    }
  }
