<%@ Language="VBScript" CodePage=65001 %>
<%
  Option Explicit
  Dim rs, total, rowClass
  total = 0
%>
<html>
  <head>
    <title>Orders   for <%= Session("user") %></title>
  </head>
  <body>
    <table   class="orders"  border="0">
      <tr><th>Order</th><th>Amount</th></tr>
<%
  Set rs = Server.CreateObject("ADODB.Recordset")
  rs.Open "SELECT id, amount FROM orders WHERE amount > 0", Application("dsn")
  Do While Not rs.EOF
    If rs("amount") > 100 Then rowClass = "big" Else rowClass = "small"
%>
      <tr class="<%= rowClass %>">
        <td>  <%= rs("id") %>  </td>
        <td align="right">  <% Response.Write(FormatCurrency(rs("amount"))) %>  </td>
      </tr>
<%
    total = total + rs("amount")
    rs.MoveNext
  Loop
  rs.Close
%>
    </table>
    <p>Total:   <b><%= FormatCurrency(total) %></b></p>
    <%-- A server-side comment: "<b>   kept   </b>" --%>
    <% If total > 1000 Then %><strong>   Well done!   </strong><% End If %>
  </body>
</html>
