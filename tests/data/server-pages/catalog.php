<?php
declare(strict_types=1);

$title = "Spring catalogue";
$products = [
    ['name' => 'Tea   pot', 'price' => 24.5, 'stock' => 3, 'tags' => ['kitchen', 'gift']],
    ['name' => '<Cups> & saucers', 'price' => 12.0, 'stock' => 0, 'tags' => []],
    ['name' => "Kettle \"Deluxe\"", 'price' => 58.25, 'stock' => 12, 'tags' => ['kitchen']],
];
$selected = $_GET['item'] ?? '';
function price(float $p): string { return number_format($p, 2) . "  EUR"; }
?>
<!DOCTYPE html>
<html>
  <head>
    <title><?= htmlspecialchars($title) ?></title>
    <style>
      .sold-out { color: <?php echo $products[1]['stock'] > 0 ? 'black' : '#999'; ?>; }
    </style>
    <script>
      var config = <?php echo json_encode(['count' => count($products), 'end' => '</script>']); ?>;
      if (config.count > 2) { console.log("many"); }
    </script>
  </head>
  <body class="<?= $selected !== '' ? 'has-selection' : 'plain' ?>">
    <!-- The list is generated below. -->
    <h1>   <?= htmlspecialchars($title) ?>   </h1>
    <ul id="products"   data-count=<?= count($products) ?> >
<?php foreach ($products as $i => $p): ?>
      <li <?php if ($p['stock'] === 0) { echo 'class="sold-out"'; } ?>  title="<?= htmlspecialchars($p['name'], ENT_QUOTES) ?>" >
        <a href="item.php?id=<?= $i ?>&amp;ref=list"   <?= $selected === (string)$i ? 'aria-current="page"' : '' ?>>
          <?= htmlspecialchars($p['name']) ?>
        </a>
        <span class="price">  <?= price($p['price']) ?>  </span>
<?php   if ($p['tags']): ?>
        <small><?php echo implode(",  ", $p['tags']); /* joined with "  " */ ?></small>
<?php   elseif ($p['stock'] > 10): ?>
        <b>  plenty  </b>
<?php   else: ?>
        <i></i>
<?php   endif; ?>
      </li>
<?php endforeach; ?>
    </ul>
    <p>
      Total:   <?php
        $sum = 0;
        foreach ($products as $p) { $sum += $p['price'] > 20 ? $p['price'] : 0; }
        echo price($sum);
      ?>
    </p>
    <input type="checkbox" name="agree" <?= $selected ? 'checked' : '' ?> >
  </body>
</html>
<?php
// Files that end in code often leave out the closing mark.
error_log("rendered " . count($products) . " products    at " . date('c'));
