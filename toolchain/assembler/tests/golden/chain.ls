   1                  vle on
   2  0000 e87d      b1: b t1
   3                  ds.b 246
   4  00f8 e87d      b2: b t2
   5  00fa           t1:
   6                  ds.b 246
   7  01f0 e87d      b3: b t3
   8  01f2           t2:
   9                  ds.b 246
  10  02e8 e87d      b4: b t4
  11  02ea           t3:
  12                  ds.b 246
  13  03e0 e87d      b5: b t5
  14  03e2           t4:
  15                  ds.b 246
  16  04d8 e87d      b6: b t6
  17  04da           t5:
  18                  ds.b 246
  19  05d0 e87d      b7: b t7
  20  05d2           t6:
  21                  ds.b 246
  22  06c8 e87d      b8: b t8
  23  06ca           t7:
  24                  ds.b 246
  25  07c0 e87d      b9: b t9
  26  07c2           t8:
  27                  ds.b 246
  28  08b8 e87d      b10: b t10
  29  08ba           t9:
  30                  ds.b 246
  31  09b0 e87d      b11: b t11
  32  09b2           t10:
  33                  ds.b 246
  34  0aa8 e87d      b12: b t12
  35  0aaa           t11:
  36                  ds.b 246
  37  0ba0 e87d      b13: b t13
  38  0ba2           t12:
  39                  ds.b 246
  40  0c98 e87d      b14: b t14
  41  0c9a           t13:
  42                  ds.b 246
  43  0d90 e87d      b15: b t15
  44  0d92           t14:
  45                  ds.b 246
  46  0e88 e87d      b16: b t16
  47  0e8a           t15:
  48                  ds.b 246
  49  0f80 e87d      b17: b t17
  50  0f82           t16:
  51                  ds.b 246
  52  1078 e87d      b18: b t18
  53  107a           t17:
  54                  ds.b 246
  55  1170 e87d      b19: b t19
  56  1172           t18:
  57                  ds.b 246
  58  1268 e87d      b20: b t20
  59  126a           t19:
  60                  ds.b 246
  61  1360 e87d      b21: b t21
  62  1362           t20:
  63                  ds.b 246
  64  1458 e87d      b22: b t22
  65  145a           t21:
  66                  ds.b 246
  67  1550 e87d      b23: b t23
  68  1552           t22:
  69                  ds.b 246
  70  1648 e87d      b24: b t24
  71  164a           t23:
  72                  ds.b 246
  73  1740 e87d      b25: b t25
  74  1742           t24:
  75                  ds.b 246
  76  1838 e87d      b26: b t26
  77  183a           t25:
  78                  ds.b 246
  79  1930 e87d      b27: b t27
  80  1932           t26:
  81                  ds.b 246
  82  1a28 e87d      b28: b t28
  83  1a2a           t27:
  84                  ds.b 246
  85  1b20 e87d      b29: b t29
  86  1b22           t28:
  87                  ds.b 246
  88  1c18 e87d      b30: b t30
  89  1c1a           t29:
  90                  ds.b 246
  91  1d10 e87d      b31: b t31
  92  1d12           t30:
  93                  ds.b 246
  94  1e08 e87d      b32: b t32
  95  1e0a           t31:
  96                  ds.b 246
  97  1f00 e87d      b33: b t33
  98  1f02           t32:
  99                  ds.b 246
 100  1ff8 e87d      b34: b t34
 101  1ffa           t33:
 102                  ds.b 246
 103  20f0 e87d      b35: b t35
 104  20f2           t34:
 105                  ds.b 246
 106  21e8 e87d      b36: b t36
 107  21ea           t35:
 108                  ds.b 246
 109  22e0 e87d      b37: b t37
 110  22e2           t36:
 111                  ds.b 246
 112  23d8 e87d      b38: b t38
 113  23da           t37:
 114                  ds.b 246
 115  24d0 e87d      b39: b t39
 116  24d2           t38:
 117                  ds.b 246
 118  25c8 e87d      b40: b t40
 119  25ca           t39:
 120                  ds.b 246
 121  26c0 e87d      b41: b t41
 122  26c2           t40:
 123                  ds.b 246
 124  27b8 e87d      b42: b t42
 125  27ba           t41:
 126                  ds.b 246
 127  28b0 e87d      b43: b t43
 128  28b2           t42:
 129                  ds.b 246
 130  29a8 e87d      b44: b t44
 131  29aa           t43:
 132                  ds.b 246
 133  2aa0 e87d      b45: b t45
 134  2aa2           t44:
 135                  ds.b 246
 136  2b98 e87d      b46: b t46
 137  2b9a           t45:
 138                  ds.b 246
 139  2c90 e87e      b47: b t47
 140  2c92           t46:
 141                  ds.b 246
 142  2d88 780004e2  b48: b t48
 143  2d8c           t47:
 144                  ds.b 246
 145                  ds.b 1000
 146  326a 0004      t48: blr
